#include "cp932/cp932.hpp"

#include <algorithm>
#include <iterator>

#include "cp932/literal.hpp"

namespace cp932 {

namespace {

struct Decoding {
    std::uint16_t code;  // the byte, or lead << 8 | trail
    std::uint16_t code_point;
};

// Sorted by CP932 code; searched by halves.
constexpr Decoding decodings[] = {
#include "cp932/decode.inc"
};

}  // namespace

unsigned code_of(char32_t code_point)
{
    if (code_point < 0x80) return code_point;
    auto at = std::lower_bound(std::begin(table), std::end(table), code_point,
                               [](const Mapping& m, char32_t cp) { return m.code_point < cp; });
    return at != std::end(table) && at->code_point == code_point ? at->bytes : no_code;
}

char32_t code_point_of(unsigned cp932_code)
{
    if (cp932_code < 0x80) return cp932_code;
    auto at = std::lower_bound(std::begin(decodings), std::end(decodings), cp932_code,
                               [](const Decoding& d, unsigned code) { return d.code < code; });
    return at != std::end(decodings) && at->code == cp932_code ? at->code_point : 0;
}

std::size_t put_utf8(char32_t cp, char* out)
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

}  // namespace cp932
