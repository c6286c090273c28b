// CP932 and Unicode, through the tables the build carries (the C library's
// own mapping, written by make_cp932_table from cp932/make_table.cpp): the
// conversion for UTF-8 needs no converter module, and works where the C
// library has none.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cp932/utf8.hpp"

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

constexpr bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool is_trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// The CP932 character that begins at byte `at` of `text`: its code (the
// byte, or lead << 8 | trail) and how many bytes it takes.  A lead byte
// with a trail byte after it is a pair; any other byte stands alone, a lead
// byte cut short or followed by no trail among them.  Every text of the
// programs is taken character by character so.
struct Character {
    unsigned code;
    std::size_t size;
};
constexpr Character character_at(std::string_view text, std::size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (is_lead(c) && at + 1 < text.size() && is_trail(static_cast<unsigned char>(text[at + 1])))
        return {unsigned{c} << 8 | static_cast<unsigned char>(text[at + 1]), 2};
    return {c, 1};
}

// The UTF-8 of every CP932 character from 0x80 up, in tables made when the
// program compiles: one look and one store a character.
//
// A form holds the UTF-8 bytes as they lie in memory, in its first three
// bytes, and their number in the fourth; it is stored whole (four bytes) and
// the output goes on by its size.  A pair's form is in its lead byte's row of
// 256, at the trail byte: 0 where the trail byte is none (the lead byte then
// stands alone), the form of U+FFFD where the pair is no character.  Row 0
// belongs to every byte that leads no pair, and is all 0: a byte and the next
// are a pair when the look gives more than 0.  A single byte's form is in
// `single`, U+FFFD's where the byte is no character.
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

struct Utf8Forms {
    std::uint32_t pair[lead_count + 1][256];
    std::uint32_t single[0x80];  // the bytes from 0x80
};
extern const Utf8Forms utf8_forms;

inline constexpr char32_t replacement = 0xFFFD;

// Where the form keeps its byte k (0 to 2) and its size, as a number.
constexpr unsigned form_shift(unsigned k) { return std::endian::native == std::endian::little ? 8 * k : 24 - 8 * k; }
inline constexpr unsigned form_size_shift = std::endian::native == std::endian::little ? 24 : 0;

// The form of a code point up to U+FFFF, which is one byte, two or three.
constexpr std::uint32_t form_of(char32_t cp)
{
    char bytes[4] = {};
    const std::size_t size = put_utf8(cp, bytes);
    std::uint32_t form = std::uint32_t(size) << form_size_shift;
    for (unsigned k = 0; k < size; ++k) form |= std::uint32_t{static_cast<unsigned char>(bytes[k])} << form_shift(k);
    return form;
}

constexpr std::size_t size_of_form(std::uint32_t form) { return form >> form_size_shift & 0xFF; }

inline constexpr std::uint32_t replacement_form = form_of(replacement);

// A form at `out`, which has room for four bytes: gives the bytes made.
inline std::size_t put_form(std::uint32_t form, char* out)
{
    std::memcpy(out, &form, 4);
    return size_of_form(form);
}

// The form of a byte and the next, or 0 when they are no pair.
inline std::uint32_t pair_form(unsigned char lead, unsigned char trail)
{
    return utf8_forms.pair[row_of.of[lead]][trail];
}

// The form of a byte from 0x80 that stands alone.
inline std::uint32_t single_form(unsigned char byte) { return utf8_forms.single[byte - 0x80]; }

// The code point of a CP932 code (the byte, or lead << 8 | trail), or
// U+FFFD when the code is no CP932 character.  ASCII is itself.
inline char32_t code_point_of(unsigned code)
{
    if (code < 0x80) return code;
    if (code > 0xFFFF) return replacement;
    const std::uint32_t form = code < 0x100 ? utf8_forms.single[code - 0x80]
                                            : utf8_forms.pair[row_of.of[code >> 8]][code & 0xFF];
    if (form == 0) return replacement;
    auto byte = [form](unsigned k) { return char32_t{form >> form_shift(k) & 0xFF}; };
    if (size_of_form(form) == 1) return byte(0);
    if (size_of_form(form) == 2) return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
}

}  // namespace cp932
