// UTF-8, the one codeset the programs read and write themselves: a code
// point made into its bytes, and the bytes read back as the C library's
// converter reads them.  Everything that reads UTF-8 (the `_sj` literal,
// the terminal's input, persona files) reads it here.
#pragma once

#include <cstddef>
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

// The length of the sequence a byte begins, or 0 for a byte that begins
// none (a continuation byte, or one no well-formed sequence starts with).
constexpr std::size_t utf8_length(unsigned char lead)
{
    return lead < 0x80                   ? 1
           : lead >= 0xC2 && lead <= 0xDF ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
}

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
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t n = utf8_length(lead);
    if (n == 1) return {1, lead};
    if (n == 0 || text.size() < n) return {0, 0};
    char32_t cp = lead & (0x7Fu >> n);
    for (std::size_t i = 1; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!is_continuation(c)) return {0, 0};
        cp = cp << 6 | (c & 0x3Fu);
    }
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {n, cp};
}

}  // namespace cp932
