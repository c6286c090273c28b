#include "dos/terminal_output.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/sequences.hpp"
#include "dos/cp932.hpp"

namespace dos {

namespace {

namespace pc98 = console::sequences;

constexpr char esc = 0x1B;
constexpr unsigned char cursor_right = pc98::cursor_right;
constexpr unsigned char cursor_home = pc98::cursor_home;

// Takes what a check at opening time writes, and drops it.
class Discard final : public ByteSink {
public:
    void put(std::string_view) override {}
};

constexpr bool is_special(unsigned char c) { return c == esc || c == cursor_right || c == cursor_home; }

bool is_colour_sequence(std::string_view s)
{
    return s == pc98::default_attributes ||
           (s.size() == 5 && s.substr(0, 3) == "\x1b[3" && s[3] >= '0' && s[3] <= '7' && s[4] == 'm');
}

// The VT meaning of a PC-9801 control, found in the console's table.
std::string_view vt_meaning_of(char c)
{
    for (const pc98::VtMeaning& m : pc98::vt_meanings)
        if (m.pc98.size() == 1 && m.pc98[0] == c) return m.vt;
    return {};
}

constexpr bool is_lead_byte(unsigned char c) { return is_cp932_lead(c); }
constexpr bool is_trail_byte(unsigned char c) { return is_cp932_trail(c); }

}  // namespace

OutputConverter::~OutputConverter()
{
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    std::free(glyphs_);
}

bool OutputConverter::open(const TerminalSettings& settings)
{
    no_colour_ = settings.no_colour;
    utf8_ = names_utf8(settings.codeset);
    if (!utf8_) {
        cd_ = iconv_open(settings.codeset, "CP932");
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    }
    glyphs_ = static_cast<Glyph*>(std::calloc(0x10000, sizeof(Glyph)));
    if (!glyphs_) return false;
    // U+FFFD in the terminal's codeset, else "?".
    iconv_t to = utf8_ ? reinterpret_cast<iconv_t>(-1) : iconv_open(settings.codeset, "UTF-8");
    if (utf8_) {
        replacement_size_ = put_utf8(0xFFFD, replacement_);
    } else if (to != reinterpret_cast<iconv_t>(-1)) {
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
    // Whether ASCII can pass as it is: every byte below 0x80 converts to itself.
    Discard nowhere;
    sink_ = &nowhere;
    ascii_passes_ = false;
    bool same = true;
    for (unsigned c = 0; c < 0x80; ++c) {
        character(c);
        same = same && glyphs_[c].size == 1 && glyphs_[c].bytes[0] == static_cast<char>(c);
    }
    out_size_ = 0;
    sink_ = nullptr;
    ascii_passes_ = same;
    return true;
}

void OutputConverter::convert(std::string_view cp932, ByteSink& sink)
{
    sink_ = &sink;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(cp932.data());
    const std::size_t n = cp932.size();
    std::size_t i = 0;
    // What the last write left unfinished: a lead byte, or a sequence.
    if (lead_ && i < n) {
        unsigned char lead = lead_;
        lead_ = 0;
        if (is_trail_byte(p[i]))
            character(static_cast<unsigned>(lead) << 8 | p[i++]);
        else
            replacement();
    }
    while (sequence_size_ > 0 && i < n) control(p[i++]);

    while (i < n) {
        const unsigned char c = p[i];
        if (c >= 0x80) {
            if (!is_lead_byte(c)) {
                character(c);  // half-width katakana, or no CP932
                ++i;
            } else if (i + 1 == n) {
                lead_ = c;  // its trail comes with the next write, or never
                ++i;
            } else if (is_trail_byte(p[i + 1])) {
                character(static_cast<unsigned>(c) << 8 | p[i + 1]);
                i += 2;
            } else {
                replacement();  // a lead byte without a trail
                ++i;
            }
        } else if (!is_special(c)) {
            std::size_t run = i + 1;
            while (run < n && p[run] < 0x80 && !is_special(p[run])) ++run;
            ascii(cp932.data() + i, run - i);
            i = run;
        } else if (c == esc && !no_colour_ && i + 2 < n && p[i + 1] == '[' &&
                   (p[i + 2] == 'm' || (i + 4 < n && p[i + 2] == '3' && p[i + 4] == 'm'))) {
            // A colour or the reset, as every reply has them: as it is.
            std::size_t size = p[i + 2] == 'm' ? 3 : 5;
            ascii(cp932.data() + i, size);
            i += size;
        } else if (c == esc && whole_sequence(cp932.substr(i), i)) {
            // taken whole
        } else {
            // A trail byte is never one of these, so they cannot split a character.
            control(p[i++]);
            while (sequence_size_ > 0 && i < n) control(p[i++]);
        }
    }
}

// A sequence that stands whole at the start of `text`, as the engine writes
// its colours: taken at once, and `at` moved past it.
bool OutputConverter::whole_sequence(std::string_view text, std::size_t& at)
{
    if (text.size() < 3 || text[1] != '[') return false;
    for (std::size_t i = 2; i < text.size() && i < sizeof sequence_; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E) return false;
        if (c >= 0x40) {
            std::memcpy(sequence_, text.data(), i + 1);
            sequence_size_ = i + 1;
            sequence_done();
            at += i + 1;
            return true;
        }
    }
    return false;
}

void OutputConverter::control(unsigned char c)
{
    if (sequence_size_ == 0) {
        if (c == cursor_right || c == cursor_home) {
            std::string_view vt = vt_meaning_of(static_cast<char>(c));
            return ascii(vt.data(), vt.size());
        }
        sequence_[sequence_size_++] = static_cast<char>(c);  // ESC
        return;
    }
    bool in_csi = sequence_size_ >= 2 && sequence_[1] == '[';
    if (sequence_size_ == 1) {
        sequence_[sequence_size_++] = static_cast<char>(c);
        if (c != '[') sequence_done();  // ESC and one byte, such as ESC "M"
        return;
    }
    if (in_csi && c >= 0x20 && c <= 0x7E && sequence_size_ < sizeof sequence_) {
        sequence_[sequence_size_++] = static_cast<char>(c);
        if (c >= 0x40) sequence_done();  // the final byte
        return;
    }
    // Not a sequence after all: what was collected passes as it was, and the
    // byte is taken on its own.
    sequence_done();
    char one = static_cast<char>(c);
    convert({&one, 1}, *sink_);
}

void OutputConverter::sequence_done()
{
    std::string_view s(sequence_, sequence_size_);
    sequence_size_ = 0;
    if (no_colour_ && is_colour_sequence(s)) return;
    if (s.size() >= 4 && (s[2] == '>' || s[2] == '2'))  // only these can be translated
        for (const pc98::VtMeaning& t : pc98::vt_meanings)
            if (s == t.pc98) return ascii(t.vt.data(), t.vt.size());
    ascii(s.data(), s.size());
}

void OutputConverter::make_room(std::size_t size)
{
    if (out_size_ + size <= sizeof out_) return;
    sink_->put({out_, out_size_});
    out_size_ = 0;
}

// Bytes below 0x80: as they are where ASCII passes, else each converted.
inline void OutputConverter::ascii(const char* bytes, std::size_t size)
{
    if (!ascii_passes_) {
        for (std::size_t i = 0; i < size; ++i) character(static_cast<unsigned char>(bytes[i]));
        return;
    }
    put_bytes(bytes, size);
}

// Bytes already in the terminal's codeset.
inline void OutputConverter::put_bytes(const char* bytes, std::size_t size)
{
    if (out_size_ + size <= sizeof out_) {  // the usual case: it fits
        std::memcpy(out_ + out_size_, bytes, size);
        out_size_ += size;
        return;
    }
    while (size > 0) {
        make_room(1);
        std::size_t n = std::min(size, sizeof out_ - out_size_);
        std::memcpy(out_ + out_size_, bytes, n);
        out_size_ += n;
        bytes += n;
        size -= n;
    }
}

// One character, by its code (the byte, or lead << 8 | trail); iconv is
// asked the first time only.  A lead byte and a trail that make no
// character get one replacement.
inline void OutputConverter::character(unsigned code)
{
    Glyph& g = glyphs_[code];
    if (g.size == 0) learn(code);
    if (g.size == not_cp932) return replacement();
    if (out_size_ + sizeof g.bytes > sizeof out_) make_room(sizeof g.bytes);
    std::memcpy(out_ + out_size_, g.bytes, sizeof g.bytes);  // a fixed size copies fast
    out_size_ += g.size;
}

void OutputConverter::learn(unsigned code)
{
    Glyph& g = glyphs_[code];
    if (utf8_) {
        char32_t cp = code_point_of(code);
        g.size = cp != 0 || code == 0 ? static_cast<std::uint8_t>(put_utf8(cp, g.bytes)) : not_cp932;
        return;
    }
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    char* inp = code > 0xFF ? in : in + 1;
    std::size_t inleft = code > 0xFF ? 2 : 1;
    char* outp = g.bytes;
    std::size_t room = sizeof g.bytes;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    bool ok = iconv(cd_, &inp, &inleft, &outp, &room) != static_cast<std::size_t>(-1) &&
              iconv(cd_, nullptr, nullptr, &outp, &room) != static_cast<std::size_t>(-1);  // a stateful codeset's reset
    std::size_t size = sizeof g.bytes - room;
    g.size = ok && size > 0 ? static_cast<std::uint8_t>(size) : not_cp932;
}

void OutputConverter::flush(ByteSink& sink)
{
    if (out_size_ > 0) sink.put({out_, out_size_});
    out_size_ = 0;
}

// The end: a lead byte without its trail gets a replacement, a sequence cut
// off passes as it stands.
void OutputConverter::finish(ByteSink& sink)
{
    sink_ = &sink;
    if (lead_) {
        lead_ = 0;
        replacement();
    }
    if (sequence_size_ > 0) {
        std::string_view s(sequence_, sequence_size_);
        sequence_size_ = 0;
        ascii(s.data(), s.size());
    }
    flush(sink);
}

}  // namespace dos
