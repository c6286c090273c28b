#include "dos/terminal_output.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/sequences.hpp"
#include "cp932/cp932.hpp"

namespace dos {

namespace {

namespace pc98 = console::sequences;

const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);

constexpr char esc = 0x1B;
constexpr unsigned char cursor_right = pc98::cursor_right;
constexpr unsigned char cursor_home = pc98::cursor_home;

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

constexpr bool is_lead_byte(unsigned char c) { return cp932::is_lead(c); }
constexpr bool is_trail_byte(unsigned char c) { return cp932::is_trail(c); }

}  // namespace

OutputConverter::~OutputConverter()
{
    if (recode_ != no_converter) iconv_close(recode_);
    std::free(glyphs_);
}

bool OutputConverter::open(const TerminalSettings& settings)
{
    no_colour_ = settings.no_colour;
    if (!names_utf8(settings.codeset)) {
        recode_ = iconv_open(settings.codeset, "UTF-8");
        if (recode_ == no_converter) return false;
    }
    glyphs_ = static_cast<Glyph*>(std::calloc(0x10000, sizeof(Glyph)));
    if (!glyphs_) return false;
    replacement_size_ = cp932::put_utf8(0xFFFD, replacement_);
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
    hand_on(*sink_);
}

// The UTF-8 made so far to the sink, recoded for a terminal of another
// codeset.  The recoder keeps its state from one call to the next, so a
// stateful codeset (ISO-2022-JP) shifts only where the text changes its
// set, and one with a byte-order mark (UTF-16, UTF-32) gets one mark.  A
// character the codeset lacks becomes its "?".
void OutputConverter::hand_on(ByteSink& sink)
{
    if (recode_ == no_converter) {
        if (out_size_ > 0) sink.put({out_, out_size_});
        out_size_ = 0;
        return;
    }
    char work[sizeof carry_ + sizeof out_];
    std::memcpy(work, carry_, carry_size_);
    std::memcpy(work + carry_size_, out_, out_size_);
    char* in = work;
    std::size_t left = carry_size_ + out_size_;
    carry_size_ = out_size_ = 0;
    while (left > 0) {
        char recoded[4096];
        char* outp = recoded;
        std::size_t room = sizeof recoded;
        std::size_t r = iconv(recode_, &in, &left, &outp, &room);
        int error = r == static_cast<std::size_t>(-1) ? errno : 0;
        if (error == EILSEQ) {  // not in the codeset: "?" in its place, in the set it is in now
            char question[] = "?";
            char* q = question;
            std::size_t one = 1;
            iconv(recode_, &q, &one, &outp, &room);
            std::size_t skip = 1;
            while (skip < left && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
            in += skip;
            left -= skip;
        }
        sink.put({recoded, sizeof recoded - room});
        if (error == EINVAL) {  // a character cut at the end: it waits for the rest
            std::memcpy(carry_, in, left);
            carry_size_ = left;
            break;
        }
    }
}

// Bytes below 0x80, as they are: ASCII is itself in UTF-8.
inline void OutputConverter::ascii(const char* bytes, std::size_t size) { put_bytes(bytes, size); }

// Bytes already UTF-8.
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

// One character, by its code (the byte, or lead << 8 | trail), as UTF-8;
// the table is searched the first time only.  A lead byte and a trail that
// make no character get one replacement.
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
    char32_t cp = cp932::code_point_of(code);
    g.size = cp != 0 || code == 0 ? static_cast<std::uint8_t>(cp932::put_utf8(cp, g.bytes)) : not_cp932;
}

void OutputConverter::flush(ByteSink& sink) { hand_on(sink); }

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
    hand_on(sink);
}

// The end of the stream: a stateful codeset goes back to its first state.
void OutputConverter::end(ByteSink& sink)
{
    finish(sink);
    if (recode_ == no_converter) return;
    char reset[16];
    char* outp = reset;
    std::size_t room = sizeof reset;
    iconv(recode_, nullptr, nullptr, &outp, &room);
    if (room < sizeof reset) sink.put({reset, sizeof reset - room});
}

}  // namespace dos
