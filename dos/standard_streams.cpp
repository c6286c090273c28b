// The text-mode standard streams of standard_streams.hpp, in the raw and
// the converted mode.
#include "dos/standard_streams.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dos/line_editor.hpp"
#include "host/host.hpp"
#include "messages/messages.hpp"
#include "terminal/escape.hpp"
#include "terminal/input.hpp"
#include "terminal/output.hpp"

namespace dos {

namespace {

// A line on standard error, in the user's language and the terminal's
// codeset: before the conversation or after it, never during.
void tell(const char* english, std::initializer_list<std::string_view> arguments)
{
    char line[2048];
    std::size_t n = messages::fill_into(line, sizeof line - 1, messages::translated(terminal::message_language(), english),
                                        arguments);
    line[n++] = '\n';
    terminal::write_message({line, n});
}

using terminal::error_text;

// A value from the environment as a message shows it: its control bytes,
// those from 0x80 and any of `also` as \xHH escapes, so that nothing of it
// reaches a terminal as a control; cut with "..." where `out` has no more
// room.  `out` holds at least 16.
void shown_in_message(const char* value, std::string_view also, char* out, std::size_t room)
{
    std::size_t n = 0;
    for (; *value && n + 8 < room; ++value) {
        const auto b = static_cast<unsigned char>(*value);
        if (b < 0x20 || b >= 0x7F || also.find(*value) != std::string_view::npos)
            n += static_cast<std::size_t>(std::snprintf(out + n, room - n, "\\x%02X", b));
        else
            out[n++] = *value;
    }
    if (*value) n += static_cast<std::size_t>(std::snprintf(out + n, room - n, "..."));
    out[n] = '\0';
}

// ---------------------------------------------------------------------------
// Output

// The columns a text takes on the screen: a byte each, but for escape
// sequences and control bytes, which take none.
int width_of(std::string_view text)
{
    int width = 0;
    terminal::EscapeSequence sequence;
    bool in_sequence = false;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (in_sequence) {
            const terminal::EscapeSequence::Step step = sequence.take(c);
            in_sequence = step == terminal::EscapeSequence::Step::more;
            if (step != terminal::EscapeSequence::Step::not_one) continue;  // no column: a string's opening byte is counted as ESC and a byte
        }
        if (c == 0x1B) {
            sequence.begin();
            in_sequence = true;
        } else if (c == 0x0C || (c >= 0x20 && c != 0x7F)) {  // 0x0C: the PC-9801's cursor right
            ++width;
        }
    }
    return width;
}

class StandardOutput;
StandardOutput& standard_output();

class StandardOutput {
public:
    StandardOutput()
        : mode_(stream_mode()), terminal_(host::output_is_terminal()), track_row_(host::terminal_is_interactive())
    {
        if (mode_ == terminal::Mode::converted) open_converter();
        // The line input takes the keys from the start: what is typed while
        // the greetings are written is not echoed by the terminal as well.
        // The raw stream makes its own CR LF, which the terminal then leaves
        // as it is.
        if (track_row_)
            host::take_keys(mode_ == terminal::Mode::raw ? host::LineEnds::as_written : host::LineEnds::completed);
        // Whatever way the process ends, what was written goes out.
        std::atexit(at_exit);
    }

    void write(std::string_view text)
    {
        if (terminal_) note_row(text);
        if (mode_ == terminal::Mode::raw)
            write_raw(text);
        else
            write_converted(text);
        if (terminal_) hand_over();
    }

    void flush() { hand_over(); }

    // The last of it: what the converter holds, as it stands, and a
    // stateful codeset back in its first state.
    void end()
    {
        if (mode_ == terminal::Mode::converted) {
            char rest[terminal::OutputConverter::room_for(0)];
            put_utf8({rest, converter_.finish(rest)});
            if (recoding_) {
                make_room(16);
                length_ += recoder_.end(block_ + length_);
            }
        }
        hand_over();
    }

    // A read of the input the system refused: told at the end, with a write's.
    void fail_reading(int error)
    {
        if (read_failure_ == 0) read_failure_ = error;
    }

    // The failures told on standard error, once: the program's name and the reason.
    bool tell_failure()
    {
        if (failure_ == 0 && read_failure_ == 0) return false;
        if (!told_) {
            told_ = true;
            if (read_failure_ != 0) tell(N_("{1}: read error: {2}"), {host::program_name(), error_text(read_failure_)});
            if (failure_ != 0) tell(N_("{1}: write error: {2}"), {host::program_name(), error_text(failure_)});
        }
        return true;
    }

    // On a terminal, a last row the cursor is inside of is ended, after
    // the terminal's settings are back: the shell's prompt starts in
    // column 0, as MS-DOS's did.  Through a pipe or a file nothing changes.
    void end_the_last_row()
    {
        if (!terminal_ || width_of(row()) == 0) return;
        host::give_back_terminal();
        row_size_ = 0;
        host::end_terminal_row();
    }

    // What the screen's current row holds before the cursor, as written
    // (its last bytes, when there were more), for the line input.
    std::string_view row() const { return {row_, row_size_}; }

private:
    // A codeset the C library cannot convert to gives way to UTF-8, and says so.
    void open_converter()
    {
        terminal::TerminalSettings settings = stream_settings();
        converter_.open(settings);
        if (!terminal::names_utf8(settings.codeset)) {
            recoding_ = recoder_.open(settings.codeset);
            if (!recoding_) std::memcpy(settings.unreachable, settings.codeset, sizeof settings.codeset);
        }
        if (settings.unreachable[0]) {
            // The name as the environment gave it, but for its control bytes
            // and those from 0x80, which reach the terminal as escapes.
            char name[4 * sizeof settings.unreachable + 16];
            shown_in_message(settings.unreachable, "", name, sizeof name);
            tell(N_("{1}: cannot convert to {2} here; the conversation is in UTF-8"), {host::program_name(), name});
        }
    }

    // Keeps the text after the last line end or carriage return.
    void note_row(std::string_view text)
    {
        std::size_t end = text.find_last_of("\r\n");
        if (end != std::string_view::npos) {
            row_size_ = 0;
            text.remove_prefix(end + 1);
        }
        if (text.size() >= sizeof row_) text.remove_prefix(text.size() - sizeof row_);
        if (row_size_ + text.size() > sizeof row_) {
            std::size_t drop = row_size_ + text.size() - sizeof row_;
            std::memmove(row_, row_ + drop, row_size_ - drop);
            row_size_ -= drop;
        }
        std::memcpy(row_ + row_size_, text.data(), text.size());
        row_size_ += text.size();
    }

    // Text mode: LF becomes CR LF.
    void write_raw(std::string_view text)
    {
        for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos; text.remove_prefix(lf + 1)) {
            append({text.data(), lf});
            append("\r\n");
        }
        append(text);
    }

    // Straight into the block, as much at a time as surely fits, until it is
    // nearly full; for another codeset than UTF-8, a piece at a time through
    // the recoder.
    void write_converted(std::string_view text)
    {
        constexpr std::size_t piece = 2048;  // through the recoder
        constexpr std::size_t least = 256;   // a block with room for less of the text goes out first
        while (!text.empty()) {
            if (recoding_) {
                const std::string_view p(text.data(), std::min(text.size(), piece));
                text.remove_prefix(p.size());
                char utf8[terminal::OutputConverter::room_for(piece)];
                put_utf8({utf8, converter_.convert(p, utf8)});
                continue;
            }
            const std::size_t fits = terminal::OutputConverter::takes_for(sizeof block_ - length_);
            if (fits < std::min(text.size(), least)) {
                hand_over();
                continue;
            }
            const std::string_view p(text.data(), std::min(text.size(), fits));
            text.remove_prefix(p.size());
            length_ += converter_.convert(p, block_ + length_);
        }
    }

    void put_utf8(std::string_view utf8)
    {
        if (!recoding_) return append(utf8);
        while (!utf8.empty()) {
            make_room(64);
            const std::size_t before = utf8.size();
            const std::size_t made = recoder_.recode(utf8, block_ + length_, sizeof block_ - length_);
            length_ += made;
            if (made == 0 && utf8.size() == before) {
                if (length_ == 0) return;  // the recoder takes none of it: dropped
                hand_over();
            }
        }
    }

    void make_room(std::size_t size)
    {
        if (length_ + size > sizeof block_) hand_over();
    }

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

    // Writes the block out.  What the system refuses is dropped, and the
    // conversation goes on; the first refusal is kept, to be told at exit.
    // Only a reader that has gone for good ends the program, as the broken
    // pipe's signal would have if the program had not been started with it
    // ignored.
    void hand_over()
    {
        std::size_t done = 0;
        while (done < length_) {
            long n = host::system_write(block_ + done, length_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EPIPE) host::end_as_broken_pipe();
            if (n <= 0) {
                if (failure_ == 0) failure_ = n < 0 ? errno : EIO;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        length_ = 0;
    }

    // A return from main or an exit: all written out; a write or a read
    // that failed is told, and the status becomes stream_failed.
    static void at_exit()
    {
        StandardOutput& output = standard_output();
        output.end();
        output.end_the_last_row();
        if (output.told_ || !output.tell_failure()) return;
        std::fflush(nullptr);
        host::give_back_terminal();
        std::_Exit(stream_failed);
    }

    terminal::Mode mode_;
    bool terminal_;
    bool track_row_;  // the line input needs the row the prompt is on
    int failure_ = 0;
    int read_failure_ = 0;
    bool told_ = false;
    terminal::OutputConverter converter_;
    terminal::Recoder recoder_;
    bool recoding_ = false;  // to another codeset than UTF-8
    // Room for what the turns of one read of the input write, in either
    // mode: one write to the system for each read.
    char block_[32768];
    std::size_t length_ = 0;
    char row_[256];
    std::size_t row_size_ = 0;
};

// Made on first use and never destroyed: it writes the last of the output
// at exit, when objects with destructors may be gone already.
StandardOutput& standard_output()
{
    alignas(StandardOutput) static unsigned char storage[sizeof(StandardOutput)];
    static StandardOutput* const output = new (storage) StandardOutput;
    return *output;
}

// ---------------------------------------------------------------------------
// Input

// The line input's: keys read and not yet taken, as CP932; the row's text
// before the line, for drawing it again.  Only a terminal's input is read
// through it, and only then is it made.
struct LineInput {
    LineEditor editor;
    Echo echo;
    unsigned char keys[1024];
    std::size_t key_next = 0;
    std::size_t key_end = 0;
    char lead[256];
    std::size_t lead_size = 0;
};

LineInput& line_input()
{
    static LineInput input;
    return input;
}

// CHATTERBOTS_IDLE: how long, in seconds, the input may stay without a
// byte before it counts as ended.  Unset, empty or 0: for ever.  Digits
// only, so that a value a server's protection was meant to have (a CR from
// an environment file with CRLF ends, a sign, a fraction, a word) is never
// taken for "no limit"; a value past the cap is the cap.
constexpr long long idle_cap_seconds = 2'000'000;  // about 23 days, in an int of milliseconds

struct IdleLimit {
    bool valid = true;
    int ms = 0;  // 0: no limit
};

IdleLimit idle_limit()
{
    const char* seconds = std::getenv("CHATTERBOTS_IDLE");
    IdleLimit limit;
    if (!seconds) return limit;
    long long n = 0;
    for (const char* c = seconds; *c; ++c) {
        if (*c < '0' || *c > '9') return {false, 0};
        n = std::min(n * 10 + (*c - '0'), idle_cap_seconds);
    }
    limit.ms = static_cast<int>(n * 1000);
    return limit;
}

int idle_limit_ms() { return idle_limit().ms; }

class StandardInput {
public:
    StandardInput() : mode_(stream_mode()), line_input_(host::terminal_is_interactive()), idle_ms_(idle_limit_ms())
    {
        if (mode_ == terminal::Mode::converted) converter_.open_or_utf8(stream_settings());
    }

    // Function 3Fh in text mode.  A CR at the end of a read waits for the
    // next byte, to be dropped if that is an LF.
    std::size_t read(char* into, std::size_t room)
    {
        for (;;) {
            std::size_t n = 0;
            if (held_cr_) {
                into[n++] = '\r';
                held_cr_ = false;
            }
            if (!ended_) n += fill(into + n, room - n);
            n = without_cr_before_lf(into, n);
            if (!ended_ && n > 0 && into[n - 1] == '\r') {
                held_cr_ = true;
                --n;
            }
            if (n > 0 || ended_) return n;
        }
    }

private:
    static std::size_t without_cr_before_lf(char* bytes, std::size_t n)
    {
        char* cr = static_cast<char*>(std::memchr(bytes, '\r', n));
        if (!cr) return n;
        const char* end = bytes + n;
        char* out = cr;
        for (const char* in = cr; in < end; ++in)
            if (!(*in == '\r' && in + 1 < end && in[1] == '\n')) *out++ = *in;
        return static_cast<std::size_t>(out - bytes);
    }

    // One read of the system's input, whatever it has: the program waits for
    // no more than it needs.  What the program wrote is out first.  Gives
    // the bytes made, which may be none before the end (a sequence cut).
    std::size_t fill(char* into, std::size_t room)
    {
        standard_output().flush();
        if (line_input_) {
            const std::size_t made = read_edited_line(into, room);
            ended_ = made == 0;
            return made;
        }
        if (mode_ == terminal::Mode::raw) {
            const long n = read_some(into, room);
            ended_ = n <= 0;
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        return fill_converted(into, room);
    }

    // On its own, so that the raw mode's reads do without its block on the stack.
    [[gnu::noinline]] std::size_t fill_converted(char* into, std::size_t room)
    {
        char raw[8192];  // as much as the engine takes at a time
        const long n = read_some(raw, std::min(sizeof raw, converter_.takes_for(room)));
        if (n <= 0) {
            ended_ = true;
            return converter_.finish(into, room);
        }
        return converter_.convert({raw, static_cast<std::size_t>(n)}, into, room);
    }

    // The console's line input: keys are read and edited until Enter, and
    // the line and its LF are made; 0 at the end of input.
    std::size_t read_edited_line(char* out, std::size_t room)
    {
        LineInput& in = line_input();
        // The keys were taken when the output was first used.
        std::string_view row = standard_output().row();
        std::memcpy(in.lead, row.data(), row.size());
        in.lead_size = row.size();
        const int lead_width = width_of({in.lead, in.lead_size});
        in.editor.begin(lead_width, host::terminal_columns());
        Echo& echo = in.echo;
        echo.clear();
        for (;;) {
            while (in.key_next < in.key_end) {
                LineEditor::Outcome outcome = in.editor.key(in.keys[in.key_next++], echo);
                if (outcome == LineEditor::Outcome::editing) {
                    if (!echo.has_room_for_a_key()) show(echo);
                    continue;
                }
                show(echo);
                if (outcome == LineEditor::Outcome::end_of_input) return 0;
                std::string_view line = in.editor.line();
                std::size_t n = std::min(line.size(), room - 1);
                std::memcpy(out, line.data(), n);
                out[n] = '\n';
                return n + 1;
            }
            show(echo);  // on a terminal a write is out at once
            if (!input_within_limit()) return 0;
            // A resize or a resume since the last look (the signal that
            // interrupted a read, one while the limit was waited for, a
            // page's terminal): drawn now, before the next read.
            if (host::resumed_since_asked()) in.editor.draw_again({in.lead, in.lead_size}, lead_width, echo);
            if (host::resized_since_asked()) in.editor.resize(host::terminal_columns(), echo);
            show(echo);
            char raw[sizeof in.keys / 4];
            long n = host::system_read(raw, sizeof raw);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) standard_output().fail_reading(errno);
            if (n <= 0) return 0;
            in.key_next = 0;
            if (mode_ == terminal::Mode::raw) {
                std::memcpy(in.keys, raw, static_cast<std::size_t>(n));
                in.key_end = static_cast<std::size_t>(n);
            } else {
                in.key_end = converter_.convert({raw, static_cast<std::size_t>(n)}, reinterpret_cast<char*>(in.keys),
                                                sizeof in.keys);
            }
        }
    }

    static void show(Echo& echo)
    {
        if (echo.size > 0) write_text(echo.text());
        echo.clear();
    }

    // False when the idle limit ran out before a byte came: the input ends.
    bool input_within_limit() const { return idle_ms_ == 0 || host::wait_for_input(idle_ms_); }

    long read_some(char* into, std::size_t room)
    {
        if (!input_within_limit()) return 0;
        for (;;) {
            long n = host::system_read(into, room);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) standard_output().fail_reading(errno);
            return n;
        }
    }

    terminal::Mode mode_;
    bool line_input_;  // the keys are read and edited here
    int idle_ms_;      // 0: no limit
    terminal::InputConverter converter_;
    bool ended_ = false;
    bool held_cr_ = false;
};

StandardInput& standard_input()
{
    static StandardInput input;
    return input;
}

}  // namespace

terminal::Mode stream_mode()
{
    static const terminal::Mode mode = terminal::mode_for(terminal::locale_from_environment());
    return mode;
}

const terminal::TerminalSettings& stream_settings()
{
    static const terminal::TerminalSettings settings = terminal::terminal_settings_from_environment();
    return settings;
}

void write_text(std::string_view text) { standard_output().write(text); }

void put_char(char c) { standard_output().write({&c, 1}); }

void flush_output() { standard_output().flush(); }

void terminate_process(int status)
{
    standard_output().end();
    standard_output().end_the_last_row();
    if (standard_output().tell_failure()) status = stream_failed;
    host::system_exit(status);
}

std::size_t read_input(char* into, std::size_t room) { return standard_input().read(into, room); }

void refuse_a_bad_idle_limit()
{
    if (idle_limit().valid) return;
    // The value as it was given, in quotes: its own quotes and backslashes
    // escaped too.
    char shown[128];
    shown_in_message(std::getenv("CHATTERBOTS_IDLE"), "\"\\", shown, sizeof shown);
    tell(N_("{1}: CHATTERBOTS_IDLE is \"{2}\", not a whole number of seconds such as 600"), {host::program_name(), shown});
    host::system_exit(stream_failed);
}

}  // namespace dos
