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

// How many blocks of 256 code points the table has codes in.
constexpr std::size_t count_code_blocks()
{
    bool used[256] = {};
    for (const Mapping& m : table) used[m.code_point >> 8] = true;
    std::size_t n = 0;
    for (bool u : used) n += u;
    return n;
}
static_assert(count_code_blocks() == code_block_count);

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

}  // namespace

constexpr CodeBlocks code_blocks = make_code_blocks();

constexpr Utf8Forms utf8_forms = make_utf8_forms();

char32_t code_point_of(unsigned cp932_code)
{
    if (cp932_code < 0x80) return cp932_code;
    auto at = std::lower_bound(std::begin(decodings), std::end(decodings), cp932_code,
                               [](const Decoding& d, unsigned code) { return d.code < code; });
    return at != std::end(decodings) && at->code == cp932_code ? at->code_point : 0;
}

}  // namespace cp932
