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

constexpr Utf8Forms make_utf8_forms()
{
    Utf8Forms forms{};
    for (const Decoding& d : decodings) {
        const unsigned code = d.code;
        if (code < 0x80) continue;
        if (code >= 0x100 && !(is_lead(static_cast<unsigned char>(code >> 8)) && is_trail(static_cast<unsigned char>(code & 0xFF))))
            continue;
        char bytes[4] = {};
        const std::size_t n = put_utf8(d.code_point, bytes);
        Utf8Form& f = forms.form[utf8_slot(code)];
        for (std::size_t i = 0; i < 3; ++i) f.bytes[i] = bytes[i];
        f.size = static_cast<std::uint8_t>(n);
    }
    return forms;
}

// The code of every code point the table has, by blocks of 256 code points:
// block_of gives a block's place among the codes (from 1), 0 for a block
// with none.
constexpr std::size_t count_code_blocks()
{
    bool used[256] = {};
    for (const Mapping& m : table) used[m.code_point >> 8] = true;
    std::size_t n = 0;
    for (bool u : used) n += u;
    return n;
}

struct CodeBlocks {
    std::uint8_t block_of[256];
    std::uint16_t codes[count_code_blocks()][256];
};

constexpr CodeBlocks make_code_blocks()
{
    CodeBlocks b{};
    std::size_t next = 0;
    for (const Mapping& m : table) {
        std::uint8_t& block = b.block_of[m.code_point >> 8];
        if (block == 0) block = static_cast<std::uint8_t>(++next);
        b.codes[block - 1][m.code_point & 0xFF] = m.bytes;
    }
    return b;
}

constexpr CodeBlocks code_blocks = make_code_blocks();
static_assert(count_code_blocks() < 256);

}  // namespace

constexpr Utf8Forms utf8_forms = make_utf8_forms();

unsigned code_of(char32_t code_point)
{
    if (code_point < 0x80) return code_point;
    if (code_point > 0xFFFF) return no_code;
    const unsigned block = code_blocks.block_of[code_point >> 8];
    return block == 0 ? no_code : code_blocks.codes[block - 1][code_point & 0xFF];
}

char32_t code_point_of(unsigned cp932_code)
{
    if (cp932_code < 0x80) return cp932_code;
    auto at = std::lower_bound(std::begin(decodings), std::end(decodings), cp932_code,
                               [](const Decoding& d, unsigned code) { return d.code < code; });
    return at != std::end(decodings) && at->code == cp932_code ? at->code_point : 0;
}

}  // namespace cp932
