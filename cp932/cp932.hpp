// CP932 and Unicode, through the tables the build carries (the C library's
// own mapping, written by tools/make_cp932_table): the conversion for UTF-8
// needs no converter module, and works where the C library has none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cp932 {

inline constexpr unsigned no_code = 0;

// The CP932 code of every code point the table has, by blocks of 256 code
// points: block_of gives a block's place among the codes (from 1), 0 for a
// block with none.  Made when the program compiles.
inline constexpr std::size_t code_block_count = 106;
struct CodeBlocks {
    std::uint8_t block_of[256];
    std::uint16_t codes[code_block_count][256];
};
extern const CodeBlocks code_blocks;

// The CP932 code of a code point (the byte, or lead << 8 | trail), or
// no_code.  ASCII is itself.  Two looks: the block, then the code in it.
inline unsigned code_of(char32_t code_point)
{
    if (code_point < 0x80) return code_point;
    if (code_point > 0xFFFF) return no_code;
    const unsigned block = code_blocks.block_of[code_point >> 8];
    return block == 0 ? no_code : code_blocks.codes[block - 1][code_point & 0xFF];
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

inline constexpr std::size_t trail_count = 0xFC - 0x40 + 1;
inline constexpr std::size_t code_slot_count = 0x80 + 60 * trail_count;

// Where the code points of a lead byte's row begin, less 0x40 (the first
// trail byte): the code point of lead, trail is at row_start[lead] + trail.
// A byte that is no lead byte has its own, at row_start[byte] + 0 (0x80 up
// only).
struct RowStarts {
    std::uint16_t start[256];
};
inline constexpr RowStarts row_starts = [] {
    RowStarts r{};
    for (unsigned b = 0x80; b < 0x100; ++b)
        r.start[b] = static_cast<std::uint16_t>(
            (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)
                ? 0x80 + (b < 0xA0 ? b - 0x81 : b - 0xE0 + 31) * trail_count - 0x40
                : b - 0x80);
    return r;
}();

// The code point of every CP932 character from 0x80 up, in a table made
// when the program compiles: one look a character.  A byte or a pair that is
// no character has U+FFFD, the replacement character.
struct CodePoints {
    std::uint16_t of[code_slot_count];
};
extern const CodePoints code_points;

inline constexpr char32_t replacement = 0xFFFD;

// The code point of a lead byte and a trail byte.
inline char32_t code_point_of(unsigned char lead, unsigned char trail)
{
    return code_points.of[row_starts.start[lead] + trail];
}

// The code point of a CP932 code (the byte, or lead << 8 | trail), or
// U+FFFD when the code is no CP932 character.  ASCII is itself.
inline char32_t code_point_of(unsigned code)
{
    if (code < 0x80) return code;
    if (code < 0x100) return code_points.of[row_starts.start[code]];
    const auto lead = static_cast<unsigned char>(code >> 8), trail = static_cast<unsigned char>(code);
    if (code > 0xFFFF || !is_lead(lead) || !is_trail(trail)) return replacement;
    return code_point_of(lead, trail);
}

}  // namespace cp932
