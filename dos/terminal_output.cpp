#include "dos/terminal_output.hpp"

#include <cerrno>
#include <cstring>

namespace dos {

namespace {

constexpr char esc = 0x1B;
constexpr unsigned char cursor_right = 0x0C;  // PC-9801: one column right
constexpr unsigned char cursor_home = 0x1E;   // PC-9801: top left corner

struct Translation {
    std::string_view pc98;
    std::string_view vt;
};

constexpr Translation translations[] = {
    {"\x1b[2J", "\x1b[2J\x1b[H"},  // clear screen, cursor home
    {"\x1b[>5h", "\x1b[?25l"},     // hide cursor
    {"\x1b[>5l", "\x1b[?25h"},     // show cursor
    {"\x1b[>1h", ""},              // function-key line hidden
    {"\x1b[>1l", ""},              // function-key line shown
    {"\x1b[>3h", ""},              // 20-line display
    {"\x1b[>3l", ""},              // 25-line display
};

bool is_colour_sequence(std::string_view s)
{
    return s == "\x1b[m" || (s.size() == 5 && s.substr(0, 3) == "\x1b[3" && s[3] >= '0' && s[3] <= '7' && s[4] == 'm');
}

constexpr bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool is_trail_byte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

}  // namespace

OutputConverter::~OutputConverter()
{
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
}

bool OutputConverter::open(const TerminalSettings& settings)
{
    no_colour_ = settings.no_colour;
    cd_ = iconv_open(settings.codeset, "CP932");
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    // U+FFFD in the terminal's codeset, else "?".
    iconv_t to = iconv_open(settings.codeset, "UTF-8");
    if (to != reinterpret_cast<iconv_t>(-1)) {
        for (const char* candidate : {"\xEF\xBF\xBD", "?"}) {
            char in[4];
            std::strcpy(in, candidate);
            char* inp = in;
            char* outp = replacement_;
            std::size_t inleft = std::strlen(in), outleft = sizeof replacement_;
            iconv(to, nullptr, nullptr, nullptr, nullptr);
            if (iconv(to, &inp, &inleft, &outp, &outleft) != static_cast<std::size_t>(-1) &&
                iconv(to, nullptr, nullptr, &outp, &outleft) != static_cast<std::size_t>(-1)) {
                replacement_size_ = sizeof replacement_ - outleft;
                break;
            }
        }
        iconv_close(to);
    }
    return true;
}

void OutputConverter::convert(std::string_view cp932, ByteSink& sink)
{
    std::size_t run = 0;  // start of the plain text not yet handed on
    for (std::size_t i = 0; i < cp932.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(cp932[i]);
        if (sequence_size_ > 0 || c == esc || c == cursor_right || c == cursor_home) {
            // A trail byte is never one of these, so they cannot split a character.
            text(cp932.substr(run, i - run), sink);
            run = i + 1;
            control(c, sink);
        }
    }
    text(cp932.substr(run), sink);
}

void OutputConverter::control(unsigned char c, ByteSink& sink)
{
    if (sequence_size_ == 0) {
        if (c == cursor_right) return text("\x1b[C", sink);
        if (c == cursor_home) return text("\x1b[H", sink);
        sequence_[sequence_size_++] = static_cast<char>(c);  // ESC
        return;
    }
    bool in_csi = sequence_size_ >= 2 && sequence_[1] == '[';
    if (sequence_size_ == 1) {
        sequence_[sequence_size_++] = static_cast<char>(c);
        if (c != '[') sequence_done(sink);  // ESC and one byte, such as ESC "M"
        return;
    }
    if (in_csi && c >= 0x20 && c <= 0x7E && sequence_size_ < sizeof sequence_) {
        sequence_[sequence_size_++] = static_cast<char>(c);
        if (c >= 0x40) sequence_done(sink);  // the final byte
        return;
    }
    // Not a sequence after all: what was collected passes as it was, and the
    // byte is taken on its own.
    sequence_done(sink);
    char one = static_cast<char>(c);
    convert({&one, 1}, sink);
}

void OutputConverter::sequence_done(ByteSink& sink)
{
    std::string_view s(sequence_, sequence_size_);
    sequence_size_ = 0;
    if (no_colour_ && is_colour_sequence(s)) return;
    for (const Translation& t : translations)
        if (s == t.pc98) return text(t.vt, sink);
    text(s, sink);
}

void OutputConverter::text(std::string_view cp932, ByteSink& sink)
{
    while (!cp932.empty()) {
        std::size_t n = std::min(cp932.size(), sizeof pending_ - pending_size_);
        std::memcpy(pending_ + pending_size_, cp932.data(), n);
        pending_size_ += n;
        cp932.remove_prefix(n);
        encode(sink, false);
    }
}

// Converts what is pending; a lead byte at the end waits for its trail,
// unless this is the end.
void OutputConverter::encode(ByteSink& sink, bool at_end)
{
    char out[1024];
    char* in = pending_;
    std::size_t left = pending_size_;
    while (left > 0) {
        char* outp = out;
        std::size_t room = sizeof out;
        std::size_t r = iconv(cd_, &in, &left, &outp, &room);
        int error = r == static_cast<std::size_t>(-1) ? errno : 0;
        sink.put({out, sizeof out - room});
        if (error == E2BIG || error == 0) continue;
        if (error == EINVAL && !at_end) break;  // a lead byte whose trail is still to come
        // Not CP932: one replacement for a lead byte and its trail, or for
        // the single byte.
        unsigned char c = static_cast<unsigned char>(in[0]);
        std::size_t skip = left >= 2 && is_lead_byte(c) && is_trail_byte(static_cast<unsigned char>(in[1])) ? 2 : 1;
        sink.put({replacement_, replacement_size_});
        in += skip;
        left -= skip;
    }
    std::memmove(pending_, in, left);
    pending_size_ = left;
}

void OutputConverter::finish(ByteSink& sink)
{
    if (sequence_size_ > 0) {
        std::string_view s(sequence_, sequence_size_);
        sequence_size_ = 0;
        text(s, sink);
    }
    encode(sink, true);
}

}  // namespace dos
