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

// The length of the sequence a byte begins, after the table of well-formed
// byte sequences in the Unicode Standard (its chapter 3), or 0 for a byte
// that begins none: a continuation byte, or one no well-formed sequence
// starts with (0xC0, 0xC1, 0xF5 and up).
struct Utf8Lengths {
    std::uint8_t of[256];
};
inline constexpr Utf8Lengths utf8_lengths = [] {
    Utf8Lengths t{};
    for (unsigned b = 0; b < 0x100; ++b)
        t.of[b] = b < 0x80                ? 1
                  : b >= 0xC2 && b <= 0xDF ? 2
                  : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xF0 && b <= 0xF4 ? 4
                                           : 0;
    return t;
}();

constexpr std::size_t utf8_length(unsigned char lead) { return utf8_lengths.of[lead]; }

constexpr bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

struct Utf8Sequence {
    std::size_t length;  // 0: no well-formed sequence
    char32_t code_point;
};

// The sequence at the start of `text` (which is not empty).  Its length is
// 0 where the bytes are not UTF-8: a byte that begins no sequence, a
// continuation byte missing or cut off by the end of `text`, an overlong
// form, a surrogate, a code point past U+10FFFF.
//
// A continuation byte's six bits are the byte with its top bit turned off;
// any other byte gives 0x40 or more.  The code point then says the rest,
// as the ranges the standard's table gives the second byte do: below the
// least of its length is an overlong form.  Three bytes are tried first,
// as nearly all Japanese is.
constexpr Utf8Sequence decode_utf8(std::string_view text)
{
    auto byte = [text](std::size_t i) { return char32_t{static_cast<unsigned char>(text[i])}; };
    const char32_t b0 = byte(0);
    if (b0 < 0x80) return {1, b0};
    const std::size_t length = utf8_length(static_cast<unsigned char>(b0));
    if (length == 0 || text.size() < length) return {0, 0};
    const char32_t c1 = byte(1) ^ 0x80;
    if (length == 3) {
        const char32_t c2 = byte(2) ^ 0x80;
        const char32_t cp = (b0 & 0x0F) << 12 | c1 << 6 | c2;
        // U+0800 to U+D7FF, which holds the kana and the kanji, or U+E000 up.
        return (c1 | c2) < 0x40 && (cp - 0x800 < 0xD800 - 0x800 || cp >= 0xE000) ? Utf8Sequence{3, cp}
                                                                                 : Utf8Sequence{0, 0};
    }
    if (length == 2) return c1 < 0x40 ? Utf8Sequence{2, (b0 & 0x1F) << 6 | c1} : Utf8Sequence{0, 0};
    const char32_t c2 = byte(2) ^ 0x80, c3 = byte(3) ^ 0x80;
    const char32_t cp = (b0 & 0x07) << 18 | c1 << 12 | c2 << 6 | c3;
    return (c1 | c2 | c3) < 0x40 && cp >= 0x10000 && cp <= 0x10FFFF ? Utf8Sequence{4, cp} : Utf8Sequence{0, 0};
}

}  // namespace cp932
