// The tables of cp932.hpp, made while the program compiles from the
// committed tables table.inc and decode.inc.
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

// Every CP932 character and its code point, sorted by CP932 code.
constexpr Decoding decodings[] = {
#include "cp932/decode.inc"
};

constexpr Utf8Forms make_utf8_forms()
{
    Utf8Forms forms{};
    for (unsigned lead = 0; lead < 0x100; ++lead)
        for (unsigned trail = 0; trail < 0x100; ++trail)
            if (is_lead(static_cast<unsigned char>(lead)) && is_trail(static_cast<unsigned char>(trail)))
                forms.pair[row_of.of[lead]][trail] = replacement_form;
    for (std::uint32_t& f : forms.single) f = replacement_form;
    for (const Decoding& d : decodings) {
        const unsigned code = d.code;
        if (code < 0x80) continue;
        if (code < 0x100)
            forms.single[code - 0x80] = form_of(d.code_point);
        else if (is_lead(static_cast<unsigned char>(code >> 8)) && is_trail(static_cast<unsigned char>(code & 0xFF)))
            forms.pair[row_of.of[code >> 8]][code & 0xFF] = form_of(d.code_point);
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
        b.codes[block][m.code_point & 0xFF] = m.bytes;
    }
    return b;
}

}  // namespace

constexpr CodeBlocks code_blocks = make_code_blocks();

constexpr Utf8Forms utf8_forms = make_utf8_forms();

}  // namespace cp932
