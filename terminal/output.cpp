#include "terminal/output.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "pc9801/sequences.hpp"
#include "cp932/cp932.hpp"
#include "terminal/mode.hpp"
#include "terminal/settings.hpp"

namespace terminal {

namespace {

constexpr char esc = 0x1B;
constexpr unsigned char cursor_right = pc9801::cursor_right;
constexpr unsigned char cursor_home = pc9801::cursor_home;

constexpr bool is_special(unsigned char c) { return c == esc || c == cursor_right || c == cursor_home; }

// The byte after the CSI of every PC-9801 sequence with a VT meaning of its
// own: any other sequence is the same on a VT.
constexpr bool begins_translated(char third) { return third == '>' || third == '2'; }
static_assert([] {
    for (const pc9801::VtMeaning& m : pc9801::vt_meanings)
        if (m.pc98.size() > 1 &&
            !(m.pc98.size() >= 4 && m.pc98[0] == esc && m.pc98[1] == '[' && begins_translated(m.pc98[2])))
            return false;
    return true;
}());

bool is_colour_sequence(std::string_view s)
{
    return s == pc9801::default_attributes ||
           (s.size() == 5 && s[0] == esc && s[1] == '[' && s[2] == '3' && s[3] >= '0' && s[3] <= '7' && s[4] == 'm');
}

// The VT meaning of a PC-9801 sequence with a meaning of its own, or null.
const std::string_view* vt_translation(std::string_view s)
{
    for (const pc9801::VtMeaning& t : pc9801::vt_meanings)
        if (s == t.pc98) return &t.vt;
    return nullptr;
}

// The VT meaning of a PC-9801 control, found in the console's table.
std::string_view vt_meaning_of(char c)
{
    for (const pc9801::VtMeaning& m : pc9801::vt_meanings)
        if (m.pc98.size() == 1 && m.pc98[0] == c) return m.vt;
    return {};
}

// What each byte after a CSI's "[" is, in one look: of the sequence or
// not (EscapeSequence), and if so, whether it is one the console knows.
enum class CsiByte : std::uint8_t { parameter, other_parameter, known_final, other_final, not_one };
constexpr struct CsiBytes {
    CsiByte of[256];
} csi_bytes = [] {
    CsiBytes k{};
    for (unsigned b = 0; b < 0x100; ++b) {
        const char c = static_cast<char>(b);
        switch (EscapeSequence::in_csi(static_cast<unsigned char>(b))) {
        case EscapeSequence::Step::more:
            k.of[b] = pc9801::is_parameter_byte(c) ? CsiByte::parameter : CsiByte::other_parameter;
            break;
        case EscapeSequence::Step::done:
            k.of[b] = pc9801::is_computed_final(c) ? CsiByte::known_final : CsiByte::other_final;
            break;
        default: k.of[b] = CsiByte::not_one;
        }
    }
    return k;
}();

// Which bytes are plain ASCII, none of the controls above: a look each.
constexpr struct PlainBytes {
    bool of[256];
} plain = [] {
    PlainBytes k{};
    for (unsigned b = 0; b < 0x80; ++b) k.of[b] = !is_special(static_cast<unsigned char>(b));
    return k;
}();

}  // namespace

void OutputConverter::open(const TerminalSettings& settings)
{
    no_colour_ = settings.no_colour;
}

std::size_t OutputConverter::convert(std::string_view cp932, char* out)
{
    char* const start = out;
    out_ = out;
    convert_bytes(reinterpret_cast<const unsigned char*>(cp932.data()), cp932.size());
    return static_cast<std::size_t>(out_ - start);
}

// The text's own bytes go through a local pointer: a store through a char
// pointer could be a store to any member, which would keep the pointer in
// memory.  The rare sequences and controls write through out_.
void OutputConverter::convert_bytes(const unsigned char* p, std::size_t n)
{
    const unsigned char* at = p + resume(p, 0, n);  // what the last call left unfinished
    const unsigned char* const end = p + n;
    char* out = out_;

    while (at < end) {
        const unsigned char c = *at;
        if (plain.of[c]) {
            // ASCII is itself in UTF-8; a byte at a time, as runs are short.
            do
                *out++ = static_cast<char>(*at++);
            while (at < end && plain.of[*at]);
        } else if (c >= 0x80) {
            // Double-byte characters, one after the other, as most text is.
            for (std::uint32_t form; at + 1 < end && (form = cp932::pair_form(at[0], at[1])) != 0; at += 2)
                out += cp932::put_form(form, out);
            if (at == end || *at < 0x80) continue;
            const unsigned char b = *at++;
            if (!cp932::is_lead(b))
                out += cp932::put_form(cp932::single_form(b), out);  // half-width katakana, or no CP932
            else if (at == end)
                lead_ = b;  // its trail comes with the next call, or never
            else
                out += cp932::put_form(cp932::replacement_form, out);  // a lead byte without a trail
        } else if (bool known;
                   const std::size_t whole =
                       c == esc ? whole_sequence(at, static_cast<std::size_t>(end - at), out, known) : 0) {
            // A sequence whole in this text, as a reply's colour and reset
            // are, copied as it was found; what it becomes takes its place.
            const std::string_view s{reinterpret_cast<const char*>(at), whole};
            const std::string_view vt = vt_form(s, known);
            if (vt.data() != s.data() || vt.size() != whole) std::memcpy(out, vt.data(), vt.size());
            out += vt.size();
            at += whole;
        } else {
            out_ = out;
            // A trail byte is never one of these, so they cannot split a character.
            control(*at++);
            at = p + resume(p, static_cast<std::size_t>(at - p), n);
            out = out_;
        }
    }
    out_ = out;
}

// What is unfinished, a lead byte or a sequence, taken on with the bytes
// from `i` as far as it goes: gives where the text goes on.  A sequence
// that turns out to be none leaves its last byte on its own, which may be
// a lead byte.
std::size_t OutputConverter::resume(const unsigned char* p, std::size_t i, std::size_t n)
{
    while (i < n && (lead_ || pending())) {
        if (lead_) {
            const std::uint32_t form = cp932::pair_form(lead_, p[i]);
            lead_ = 0;
            out_ += cp932::put_form(form != 0 ? form : cp932::replacement_form, out_);
            if (form != 0) ++i;
        } else {
            control(p[i++]);
        }
    }
    return i;
}

// The length of the CSI sequence that stands whole at `p`, or 0; its bytes
// are at `out` as they are taken, and `known` says whether the console
// knows it (pc9801::is_console_sequence), found on the way.
std::size_t OutputConverter::whole_sequence(const unsigned char* p, std::size_t n, char* out, bool& known)
{
    if (n < 3 || p[1] != '[') return 0;
    out[0] = esc;
    out[1] = '[';
    bool parameters = true;  // every byte so far one of the console's parameters
    for (std::size_t i = 2; i < n && i < sizeof sequence_; ++i) {
        out[i] = static_cast<char>(p[i]);
        switch (csi_bytes.of[p[i]]) {
        case CsiByte::parameter: continue;
        case CsiByte::other_parameter: parameters = false; continue;
        case CsiByte::known_final: known = parameters; return i + 1;
        case CsiByte::other_final: known = false; return i + 1;
        case CsiByte::not_one: return 0;
        }
    }
    return 0;
}

void OutputConverter::begin_sequence()
{
    sequence_[0] = esc;
    sequence_size_ = 1;
    escape_.begin();
}

void OutputConverter::control(unsigned char c)
{
    if (in_string_) return string_byte(c);
    if (sequence_size_ == 0) {
        if (c == cursor_right || c == cursor_home) {
            std::string_view vt = vt_meaning_of(static_cast<char>(c));
            return put(vt.data(), vt.size());
        }
        return begin_sequence();  // ESC
    }
    switch (const EscapeSequence::Step step = escape_.take(c)) {
    case EscapeSequence::Step::string:
        sequence_size_ = 0;
        in_string_ = true;
        string_.open();
        return;
    case EscapeSequence::Step::more:
    case EscapeSequence::Step::done:
        if (sequence_size_ < sizeof sequence_)
            sequence_[sequence_size_++] = static_cast<char>(c);
        else
            sequence_overflowed_ = true;
        if (step == EscapeSequence::Step::done) sequence_done();  // ESC and a byte, or a CSI's final byte
        return;
    case EscapeSequence::Step::not_one: break;
    }
    // Not a sequence after all: what was collected is dropped, and the byte
    // is taken on its own.
    sequence_size_ = 0;
    sequence_overflowed_ = false;
    convert_bytes(&c, 1);
}

// A byte of a string sequence, which is dropped with it.
void OutputConverter::string_byte(unsigned char c)
{
    switch (string_.take(c)) {
    case TerminalString::Step::within: return;
    case TerminalString::Step::ended: in_string_ = false; return;
    case TerminalString::Step::escape_begins:
        in_string_ = false;
        begin_sequence();
        return control(c);
    case TerminalString::Step::over: in_string_ = false; return convert_bytes(&c, 1);
    }
}

void OutputConverter::sequence_done()
{
    const std::string_view vt = sequence_overflowed_ ? std::string_view(sequence_, 0) : vt_form({sequence_, sequence_size_});
    put(vt.data(), vt.size());
    sequence_size_ = 0;
    sequence_overflowed_ = false;
}

// What a whole sequence becomes: nothing, its VT meaning, or itself, which
// it is where the console knows it (`known`) and it has no meaning of its
// own on a VT.
inline std::string_view OutputConverter::vt_form(std::string_view s, bool known) const
{
    if (s.size() >= 4 && begins_translated(s[2]))
        if (const std::string_view* vt = vt_translation(s)) return *vt;
    if (no_colour_ && is_colour_sequence(s)) return {s.data(), 0};  // nothing, where the sequence was
    return known ? s : std::string_view{s.data(), 0};               // a sequence the console does not know
}

std::string_view OutputConverter::vt_form(std::string_view s) const
{
    return vt_form(s, pc9801::is_console_sequence(s));
}

// Bytes already UTF-8.
inline void OutputConverter::put(const char* bytes, std::size_t size)
{
    std::memcpy(out_, bytes, size);
    out_ += size;
}

// The end: a lead byte without its trail gets a replacement, a sequence cut
// off is dropped.
std::size_t OutputConverter::finish(char* out)
{
    char* const start = out;
    out_ = out;
    if (lead_) {
        lead_ = 0;
        out_ += cp932::put_form(cp932::replacement_form, out_);
    }
    sequence_size_ = 0;
    sequence_overflowed_ = false;
    in_string_ = false;
    return static_cast<std::size_t>(out_ - start);
}

// ---------------------------------------------------------------------------

Recoder::~Recoder()
{
    if (recoding_) host::close_recoding(recoding_);
}

bool Recoder::open(const char* codeset)
{
    recoding_ = host::open_recoding(codeset, "UTF-8");
    return recoding_ != nullptr;
}

std::size_t Recoder::recode(std::string_view& utf8, char* out, std::size_t room)
{
    const char* in = utf8.data();
    std::size_t left = utf8.size();
    char* outp = out;
    while (left > 0 && host::recode(recoding_, in, left, outp, room) == host::Recoded::not_in_codeset) {
        // Not in the codeset: "?" in its place, in the set it is in now.
        const char* question = "?";
        std::size_t one = 1;
        if (host::recode(recoding_, question, one, outp, room) != host::Recoded::all) break;  // no room: later
        std::size_t skip = 1;
        while (skip < left && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
        in += skip;
        left -= skip;
    }
    utf8 = {in, left};
    return static_cast<std::size_t>(outp - out);
}

std::size_t Recoder::end(char* out)
{
    char* outp = out;
    std::size_t room = 16;
    host::reset_recoding(recoding_, outp, room);
    return static_cast<std::size_t>(outp - out);
}

}  // namespace terminal

namespace terminal {

std::size_t message_for_terminal(std::string_view utf8, char* out, std::size_t room)
{
    std::size_t size = 0;
    if (mode_for(locale_from_environment()) == Mode::raw) {
        while (!utf8.empty() && size + 2 <= room) {
            const cp932::Utf8Sequence s = cp932::decode_utf8(utf8);
            const unsigned code = s.length ? cp932::code_of(s.code_point) : cp932::no_code;
            utf8.remove_prefix(s.length ? s.length : 1);
            if (code == cp932::no_code) out[size++] = '?';
            else if (code >= 0x100) out[size++] = static_cast<char>(code >> 8), out[size++] = static_cast<char>(code & 0xFF);
            else out[size++] = static_cast<char>(code);
        }
        return size;
    }
    auto as_it_is = [&] {
        const std::size_t n = std::min(utf8.size(), room);
        std::memcpy(out, utf8.data(), n);
        return n;
    };
    const TerminalSettings settings = terminal_settings_from_environment();
    if (names_utf8(settings.codeset)) return as_it_is();
    char name[sizeof settings.codeset + 16];
    std::snprintf(name, sizeof name, "%s//TRANSLIT", settings.codeset);
    host::Recoding* r = host::open_recoding(name, "UTF-8");
    if (!r) return as_it_is();
    const char* in = utf8.data();
    std::size_t in_left = utf8.size(), out_left = room;
    char* at = out;
    const bool whole = host::recode(r, in, in_left, at, out_left) == host::Recoded::all;
    host::reset_recoding(r, at, out_left);
    host::close_recoding(r);
    return whole ? room - out_left : as_it_is();
}

const messages::Catalogue* message_language()
{
    static const messages::Catalogue* const catalogue =
        messages::catalogue_for(host::message_languages(), host::message_locale());
    return catalogue;
}

const char* error_text(int error) { return messages::translated(message_language(), host::error_text(error)); }

void write_message(std::string_view utf8)
{
    if (host::write_message_to_console(2, utf8)) return;
    char text[4 * 4096];
    const std::string_view head(utf8.data(), std::min<std::size_t>(utf8.size(), 4096));
    host::write_error_line({text, message_for_terminal(head, text, sizeof text)});
}

}  // namespace terminal
