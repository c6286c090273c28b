// CP932 and Unicode, through the tables the build carries (the C library's
// own mapping, written by tools/make_cp932_table): the conversion for UTF-8
// needs no converter module, and works where the C library has none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cp932 {

inline constexpr unsigned no_code = 0;

// The CP932 code of a code point (the byte, or lead << 8 | trail), or
// no_code.  ASCII is itself.
unsigned code_of(char32_t code_point);

// The code point of a CP932 code, or 0 when the code is no CP932 character.
// ASCII is itself.
char32_t code_point_of(unsigned cp932_code);

// A code point as UTF-8 at `out` (room for four bytes); gives the bytes made.
std::size_t put_utf8(char32_t code_point, char* out);

constexpr bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool is_trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

}  // namespace cp932
