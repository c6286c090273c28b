// UTF-8, the one codeset the programs read and write themselves: a code
// point made into its bytes, and the bytes read back as the C library's
// converter reads them.  Everything that reads UTF-8 (the `_sj` literal,
// the terminal's input, persona files) reads it here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cp932 {

// A code point as UTF-8 at `out` (room for four bytes); gives the bytes made.
constexpr std::size_t put_utf8(char32_t cp, char* out)
{
    auto byte = [](char32_t v) { return static_cast<char>(static_cast<unsigned char>(v)); };
    if (cp < 0x80) {
        out[0] = byte(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = byte(0xC0 | cp >> 6);
        out[1] = byte(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = byte(0xE0 | cp >> 12);
        out[1] = byte(0x80 | (cp >> 6 & 0x3F));
        out[2] = byte(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = byte(0xF0 | cp >> 18);
    out[1] = byte(0x80 | (cp >> 12 & 0x3F));
    out[2] = byte(0x80 | (cp >> 6 & 0x3F));
    out[3] = byte(0x80 | (cp & 0x3F));
    return 4;
}

// What a byte says as the first of a sequence, after the table of
// well-formed byte sequences in the Unicode Standard (its chapter 3): the
// sequence's length, 0 for a byte that begins none (a continuation byte, or
// one no well-formed sequence starts with), and the range the second byte
// must lie in.  The range is what rules out overlong forms, surrogates and
// code points past U+10FFFF, so that the bytes after the second need only
// be continuation bytes.
struct Utf8Lead {
    std::uint8_t length;
    std::uint8_t low, high;  // of the second byte
};
struct Utf8Leads {
    Utf8Lead of[256];
};
inline constexpr Utf8Leads utf8_leads = [] {
    Utf8Leads t{};
    for (unsigned b = 0; b < 0x100; ++b) {
        Utf8Lead& l = t.of[b];
        l = {0, 0x80, 0xBF};
        if (b < 0x80) l.length = 1;
        else if (b >= 0xC2 && b <= 0xDF) l.length = 2;
        else if (b >= 0xE0 && b <= 0xEF) l.length = 3;
        else if (b >= 0xF0 && b <= 0xF4) l.length = 4;
    }
    t.of[0xE0].low = 0xA0;   // no overlong form
    t.of[0xED].high = 0x9F;  // no surrogate
    t.of[0xF0].low = 0x90;   // no overlong form
    t.of[0xF4].high = 0x8F;  // nothing past U+10FFFF
    return t;
}();

// The length of the sequence a byte begins, or 0 for a byte that begins none.
constexpr std::size_t utf8_length(unsigned char lead) { return utf8_leads.of[lead].length; }

constexpr bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

struct Utf8Sequence {
    std::size_t length;  // 0: no well-formed sequence
    char32_t code_point;
};

// The sequence at the start of `text` (which is not empty).  Its length is
// 0 where the bytes are not UTF-8: a byte that begins no sequence, a
// continuation byte missing or cut off by the end of `text`, an overlong
// form, a surrogate, a code point past U+10FFFF.
constexpr Utf8Sequence decode_utf8(std::string_view text)
{
    auto byte = [text](std::size_t i) { return char32_t{static_cast<unsigned char>(text[i])}; };
    const char32_t b0 = byte(0);
    if (b0 < 0x80) return {1, b0};
    const Utf8Lead lead = utf8_leads.of[b0];
    if (lead.length == 0 || text.size() < lead.length) return {0, 0};
    const char32_t b1 = byte(1);
    if (b1 < lead.low || b1 > lead.high) return {0, 0};
    if (lead.length == 2) return {2, (b0 & 0x1F) << 6 | (b1 & 0x3F)};
    const char32_t b2 = byte(2);
    if (!is_continuation(static_cast<unsigned char>(b2))) return {0, 0};
    if (lead.length == 3) return {3, (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F)};
    const char32_t b3 = byte(3);
    if (!is_continuation(static_cast<unsigned char>(b3))) return {0, 0};
    return {4, (b0 & 0x07) << 18 | (b1 & 0x3F) << 12 | (b2 & 0x3F) << 6 | (b3 & 0x3F)};
}

}  // namespace cp932
