#include "dos/standard_streams.hpp"


#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "dos/system_io.hpp"
#include "dos/terminal_input.hpp"
#include "dos/terminal_output.hpp"

namespace dos {

namespace {

// ---------------------------------------------------------------------------
// Output

class StandardOutput final : private ByteSink {
public:
    StandardOutput() : mode_(stream_mode()), terminal_(output_is_terminal())
    {
        if (mode_ == Mode::converted) converter_.open(terminal_settings_from_environment());
    }

    void write(std::string_view text)
    {
        if (mode_ == Mode::raw) {
            write_raw(text);
        } else {
            converter_.convert(text, *this);
            if (terminal_) converter_.flush(*this);
        }
        if (terminal_) hand_over();
    }

    void flush()
    {
        if (mode_ == Mode::converted) converter_.finish(*this);
        hand_over();
    }

private:
    // Text mode: LF becomes CR LF.
    void write_raw(std::string_view text)
    {
        for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos; text.remove_prefix(lf + 1)) {
            append(text.substr(0, lf));
            append("\r\n");
        }
        append(text);
    }

    void put(std::string_view bytes) override { append(bytes); }

    void append(std::string_view bytes)
    {
        while (!bytes.empty()) {
            if (length_ == sizeof block_) hand_over();
            std::size_t n = std::min(bytes.size(), sizeof block_ - length_);
            std::memcpy(block_ + length_, bytes.data(), n);
            length_ += n;
            bytes.remove_prefix(n);
        }
    }

    // Writes the block out.  What the system refuses is dropped: the next
    // write goes on as usual.  Only a reader that has gone for good ends
    // the program, as the broken pipe's signal would have if the program
    // had not been started with it ignored.
    void hand_over()
    {
        std::size_t done = 0;
        while (done < length_) {
            long n = system_write(block_ + done, length_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EPIPE) end_for_broken_pipe();
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        length_ = 0;
    }

    [[noreturn]] static void end_for_broken_pipe()
    {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
        std::_Exit(128 + SIGPIPE);
    }

    Mode mode_;
    bool terminal_;
    OutputConverter converter_;
    char block_[16384];
    std::size_t length_ = 0;
};

StandardOutput& standard_output()
{
    static StandardOutput output;
    return output;
}

// ---------------------------------------------------------------------------
// Input

class StandardInput {
public:
    StandardInput() : mode_(stream_mode())
    {
        if (mode_ == Mode::converted) converter_.open(terminal_settings_from_environment());
        cursor.next = cursor.end = bytes_;
    }

    int next(bool take)
    {
        if (!have(1)) return end_of_file;
        unsigned char c = *cursor.next;
        if (c == '\r' && have(2) && cursor.next[1] == '\n') c = *++cursor.next;
        if (take) ++cursor.next;
        return c;
    }

private:
    // At least n bytes unread, reading more as needed; false at end of input.
    bool have(std::ptrdiff_t n)
    {
        while (cursor.end - cursor.next < n) {
            if (ended_) return false;
            std::size_t unread = static_cast<std::size_t>(cursor.end - cursor.next);
            std::memmove(bytes_, cursor.next, unread);
            cursor.next = bytes_;
            cursor.end = bytes_ + unread;
            fill();
        }
        return true;
    }

    // One read of the system's input, whatever it has: the program waits for
    // no more than it needs.  What the program wrote is out first.
    void fill()
    {
        standard_output().flush();
        char* free = reinterpret_cast<char*>(const_cast<unsigned char*>(cursor.end));
        std::size_t room = sizeof bytes_ - static_cast<std::size_t>(cursor.end - bytes_);
        std::size_t made = 0;
        if (mode_ == Mode::raw) {
            long n = read_some(free, room);
            if (n <= 0)
                ended_ = true;
            else
                made = static_cast<std::size_t>(n);
        } else {
            // The converter gives at most four bytes of CP932 for each byte it takes.
            char raw[sizeof bytes_ / 4];
            long n = read_some(raw, std::min(sizeof raw, room / 4));
            if (n <= 0) {
                made = converter_.finish(free, room);
                ended_ = true;
            } else {
                made = converter_.convert({raw, static_cast<std::size_t>(n)}, free, room);
            }
        }
        cursor.end += made;
    }

    static long read_some(char* into, std::size_t room)
    {
        for (;;) {
            long n = system_read(into, room);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

    InputCursor& cursor = input_cursor;  // what is unread: bytes_ from next to end
    Mode mode_;
    InputConverter converter_;
    unsigned char bytes_[8192];
    bool ended_ = false;
};

StandardInput& standard_input()
{
    static StandardInput input;
    return input;
}

}  // namespace

Mode stream_mode()
{
    static const Mode mode = mode_for(locale_from_environment());
    return mode;
}

void write_text(std::string_view text) { standard_output().write(text); }

void put_char(char c) { standard_output().write({&c, 1}); }

void flush_output() { standard_output().flush(); }

void terminate_process(int status)
{
    flush_output();
    system_exit(status);
}

InputCursor input_cursor;

int next_input(bool take) { return standard_input().next(take); }

}  // namespace dos
