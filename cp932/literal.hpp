// The `_sj` literal: a persona script's texts are written in readable UTF-8
// and become their exact CP932 (Shift_JIS) bytes while the program compiles.
//
//     constexpr std::string_view text = "ふーん%sっていうのか。"_sj;
//
// Each literal is converted once, in a constant expression, into a static
// array of its own; the program holds only the CP932 bytes.  ASCII passes
// unchanged (escape sequences included).  A character that CP932 lacks, or
// bytes that are not UTF-8 (cp932/utf8.hpp), stop the build.  The table comes from the C
// library's converter (cp932/make_table.cpp), so "～" U+FF5E and "〜" U+301C
// both give 0x81 0x60, as the terminal edge does for typed input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cp932/utf8.hpp"

namespace cp932 {

struct Mapping {
    char32_t code_point;
    std::uint16_t bytes;  // one byte below 0x100, else lead byte << 8 | trail byte
};

// Sorted by code point; searched by halves.
inline constexpr Mapping table[] = {
#include "cp932/table.inc"
};

// Not constexpr on purpose: reaching it in a literal stops the compilation.
void character_has_no_cp932_form();
void text_is_not_utf8();

constexpr std::uint16_t lookup(char32_t cp)
{
    std::size_t low = 0, high = std::size(table);
    while (low < high) {
        std::size_t mid = (low + high) / 2;
        if (table[mid].code_point < cp)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == std::size(table) || table[low].code_point != cp) character_has_no_cp932_form();
    return table[low].bytes;
}

// A UTF-8 string literal as a template argument.
template <std::size_t N>
struct Utf8 {
    char text[N];
    consteval Utf8(const char (&s)[N])
    {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    static constexpr std::size_t size = N - 1;  // without the terminating zero
};

// Decodes the code point at text[i] and moves i past it.
template <std::size_t N>
constexpr char32_t decode(const Utf8<N>& s, std::size_t& i)
{
    const Utf8Sequence sequence = decode_utf8({s.text + i, Utf8<N>::size - i});
    if (sequence.length == 0) text_is_not_utf8();
    i += sequence.length;
    return sequence.code_point;
}

template <Utf8 S>
constexpr std::size_t encoded_size()
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < S.size;) {
        char32_t cp = decode(S, i);
        n += cp < 0x80 || lookup(cp) < 0x100 ? 1u : 2u;
    }
    return n;
}

template <Utf8 S>
struct Encoded {
    static constexpr std::array<char, encoded_size<S>()> bytes = [] {
        std::array<char, encoded_size<S>()> out{};
        std::size_t n = 0;
        for (std::size_t i = 0; i < S.size;) {
            char32_t cp = decode(S, i);
            std::uint16_t code = cp < 0x80 ? static_cast<std::uint16_t>(cp) : lookup(cp);
            if (code >= 0x100) out[n++] = static_cast<char>(code >> 8);
            out[n++] = static_cast<char>(code & 0xFF);
        }
        return out;
    }();
};

}  // namespace cp932

template <cp932::Utf8 S>
constexpr std::string_view operator""_sj()
{
    return {cp932::Encoded<S>::bytes.data(), cp932::Encoded<S>::bytes.size()};
}
