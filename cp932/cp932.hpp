// CP932 and Unicode, through the tables the build carries (the C library's
// own mapping, written by tools/make_cp932_table): the conversion for UTF-8
// needs no converter module, and works where the C library has none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cp932 {

inline constexpr unsigned no_code = 0;

// The CP932 code of every code point the table has, by blocks of 256 code
// points: block_of gives a block's place among the codes, 0 for a block with
// none, whose codes are all no_code.  Made when the program compiles.
inline constexpr std::size_t code_block_count = 106;
struct CodeBlocks {
    std::uint8_t block_of[256];
    std::uint16_t codes[code_block_count + 1][256];
};
extern const CodeBlocks code_blocks;

// The CP932 code of a code point from U+0000 to U+FFFF (the byte, or
// lead << 8 | trail), or no_code: two looks.
inline unsigned code_of_bmp(char32_t code_point)
{
    return code_blocks.codes[code_blocks.block_of[code_point >> 8 & 0xFF]][code_point & 0xFF];
}

// The CP932 code of a code point, or no_code.  ASCII is itself.
inline unsigned code_of(char32_t code_point)
{
    if (code_point < 0x80) return code_point;
    if (code_point > 0xFFFF) return no_code;
    return code_of_bmp(code_point);
}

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

constexpr bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool is_trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// The code point of every CP932 character from 0x80 up, in tables made when
// the program compiles: one look a character.
//
// A pair's is in its lead byte's row of 256, at the trail byte: 0 where the
// trail byte is none (the lead byte then stands alone), U+FFFD where the pair
// is no character.  Row 0 belongs to every byte that leads no pair, and is
// all 0: a byte and the next are a pair when the look gives more than 0.  A
// single byte's is in `single`, U+FFFD where the byte is no character.
inline constexpr std::size_t lead_count = 60;
struct RowOf {
    std::uint8_t of[256];
};
inline constexpr RowOf row_of = [] {
    RowOf r{};
    unsigned next = 0;
    for (unsigned b = 0; b < 0x100; ++b)
        if (is_lead(static_cast<unsigned char>(b))) r.of[b] = static_cast<std::uint8_t>(++next);
    return r;
}();

struct CodePoints {
    std::uint16_t pair[lead_count + 1][256];
    std::uint16_t single[0x80];  // the bytes from 0x80
};
extern const CodePoints code_points;

inline constexpr char32_t replacement = 0xFFFD;

// The code point of a byte and the next, or 0 when they are no pair.
inline char32_t pair_code_point(unsigned char lead, unsigned char trail)
{
    return code_points.pair[row_of.of[lead]][trail];
}

// The code point of a byte from 0x80 that stands alone.
inline char32_t single_code_point(unsigned char byte) { return code_points.single[byte - 0x80]; }

// The code point of a CP932 code (the byte, or lead << 8 | trail), or
// U+FFFD when the code is no CP932 character.  ASCII is itself.
inline char32_t code_point_of(unsigned code)
{
    if (code < 0x80) return code;
    if (code < 0x100) return single_code_point(static_cast<unsigned char>(code));
    if (code > 0xFFFF) return replacement;
    const char32_t cp = pair_code_point(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code));
    return cp == 0 ? replacement : cp;
}

}  // namespace cp932
