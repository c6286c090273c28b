#include "terminal/input.hpp"

#include <algorithm>
#include <cstring>

#include "cp932/cp932.hpp"

namespace terminal {

namespace {

constexpr char unknown = '?';


}  // namespace

InputConverter::~InputConverter()
{
    if (decode_) host::close_recoding(decode_);
}

// How many bytes one "?" stands for: in UTF-8 a lead byte and the
// continuation bytes that follow it, as far as they could belong to it; in
// any other codeset one byte.
std::size_t InputConverter::invalid_length(const char* bytes, std::size_t size) const
{
    if (!utf8_) return 1;
    const std::size_t expected = std::max<std::size_t>(cp932::utf8_length(static_cast<unsigned char>(bytes[0])), 1);
    std::size_t n = 1;
    while (n < expected && n < size && cp932::is_continuation(static_cast<unsigned char>(bytes[n]))) ++n;
    return n;
}

bool InputConverter::open(const TerminalSettings& settings)
{
    // UTF-8 under any of its names counts one "?" for each broken sequence;
    // under its plain names it is decoded here.
    utf8_ = names_a_utf8(settings.codeset);
    decode_utf8_ = names_utf8(settings.codeset);
    // Code points as four bytes, little end first.  UTF-32 refuses what lies
    // past U+10FFFF, as UTF-8 does.
    decode_ = decode_utf8_ ? nullptr : host::open_recoding("UTF-32LE", settings.codeset);
    return decode_utf8_ || decode_;
}

void InputConverter::open_or_utf8(TerminalSettings settings)
{
    if (open(settings)) return;
    if (decode_) host::close_recoding(decode_);
    decode_ = nullptr;
    std::strcpy(settings.codeset, "UTF-8");
    open(settings);
}

std::size_t InputConverter::convert(std::string_view bytes, char* out, std::size_t room)
{
    std::size_t made = 0;
    if (decode_utf8_) {
        // What was carried, with enough new input to finish it; then the
        // rest where it lies.
        while (carry_size_ > 0 && !bytes.empty()) {
            unsigned char work[2 * sizeof carry_];
            const std::size_t take = std::min(bytes.size(), sizeof carry_);
            std::memcpy(work, carry_, carry_size_);
            std::memcpy(work + carry_size_, bytes.data(), take);
            bytes.remove_prefix(take);
            const std::size_t size = carry_size_ + take;
            carry_size_ = 0;
            made += convert_utf8(work, size, out + made);
        }
        return made + convert_utf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out + made);
    }
    do {
        // The carried bytes and as much new input as fits, in one piece.
        char work[512];
        std::memcpy(work, carry_, carry_size_);
        const std::size_t take = std::min(bytes.size(), sizeof work - carry_size_);
        std::memcpy(work + carry_size_, bytes.data(), take);
        bytes.remove_prefix(take);
        const char* in = work;
        std::size_t left = carry_size_ + take;
        carry_size_ = 0;
        while (left > 0) {
            char utf32[sizeof work * 4];
            char* outp = utf32;
            std::size_t space = sizeof utf32;
            const host::Recoded result = host::recode(decode_, in, left, outp, space);
            made += to_cp932(utf32, sizeof utf32 - space, out + made, room - made);
            if (result == host::Recoded::cut_short && left <= sizeof carry_) {  // wait for the rest
                std::memcpy(carry_, in, left);
                carry_size_ = left;
                break;
            }
            if (result == host::Recoded::cut_short || result == host::Recoded::not_in_codeset) {  // "?"
                if (made < room) out[made++] = unknown;
                std::size_t skip = invalid_length(in, left);
                in += skip;
                left -= skip;
            }
        }
    } while (!bytes.empty());
    return made;
}

std::size_t InputConverter::finish(char* out, std::size_t room)
{
    if (carry_size_ == 0 || room == 0) return 0;
    carry_size_ = 0;
    out[0] = unknown;
    return 1;
}

// Code points to CP932; one CP932 lacks becomes "?".
std::size_t InputConverter::to_cp932(char* utf32, std::size_t size, char* out, std::size_t room)
{
    std::size_t made = 0;
    for (std::size_t i = 0; i + 4 <= size && made + 2 <= room; i += 4) {
        const unsigned char* u = reinterpret_cast<const unsigned char*>(utf32 + i);
        std::uint32_t cp = u[0] | std::uint32_t{u[1]} << 8 | std::uint32_t{u[2]} << 16 | std::uint32_t{u[3]} << 24;
        made += put_code_point(cp, out + made);
    }
    return made;
}

// One code point as CP932 at `out` (two bytes of room); gives the bytes
// made.  The NUL character is itself.
inline std::size_t InputConverter::put_code_point(std::uint32_t cp, char* out)
{
    return put_code(cp932::code_of(cp), cp != 0, out);
}

// A CP932 code at `out`; no_code is "?", unless it is the NUL character's.
inline std::size_t InputConverter::put_code(unsigned code, bool not_nul, char* out)
{
    if (code > 0xFF) {
        out[0] = static_cast<char>(code >> 8);
        out[1] = static_cast<char>(code & 0xFF);
        return 2;
    }
    out[0] = code == cp932::no_code && not_nul ? unknown : static_cast<char>(code);
    return 1;
}

// UTF-8, the usual terminal, read as the C library's converter reads it
// (cp932/utf8.hpp).  Gives the bytes made; a sequence cut by the end waits.
// ASCII, as every line's end is, is itself in CP932, the NUL character too.
std::size_t InputConverter::convert_utf8(const unsigned char* in, std::size_t left, char* out)
{
    char* const start = out;
    const unsigned char* const end = in + left;
    while (in < end) {
        if (*in < 0x80) {
            *out++ = static_cast<char>(*in++);
            continue;
        }
        const std::size_t rest = static_cast<std::size_t>(end - in);
        const cp932::Utf8Sequence sequence = cp932::decode_utf8({reinterpret_cast<const char*>(in), rest});
        if (sequence.length > 0) {
            out += put_code_point(sequence.code_point, out);
            in += sequence.length;
            continue;
        }
        // Not UTF-8, one "?" for the lead byte and the continuation bytes
        // after it; unless the end cuts it, and the next read may bring more.
        const std::size_t skip = invalid_length(reinterpret_cast<const char*>(in), rest);
        if (skip == rest && skip < cp932::utf8_length(*in) && rest <= sizeof carry_) {
            std::memcpy(carry_, in, rest);
            carry_size_ = rest;
            break;
        }
        *out++ = unknown;
        in += skip;
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace terminal
