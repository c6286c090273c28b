/*
 * Turns bytes in the terminal's codeset into CP932 in two steps, first to UTF-32LE and from there
 * to CP932. open must succeed before convert is called. convert keeps a character cut at the end
 * of its input in carry_ and puts it in front of the next bytes, so calls must follow the order of
 * the stream. finish gives up on what is still carried.
 */
#include "dos/terminal_input.hpp"

#include <cerrno>
#include <cstring>

namespace dos {

namespace {

const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);
constexpr char unknown = '?';

}  // namespace

InputConverter::~InputConverter()
{
    if (decode_ != no_converter) iconv_close(decode_);
    if (encode_ != no_converter) iconv_close(encode_);
}

bool InputConverter::open(const TerminalSettings& settings)
{
    decode_ = iconv_open("UTF-32LE", settings.codeset);
    encode_ = iconv_open("CP932", "UTF-32LE");
    // When only one of the two opens, it stays open until the destructor closes it.
    return decode_ != no_converter && encode_ != no_converter;
}

std::size_t InputConverter::convert(std::string_view bytes, char* out, std::size_t room)
{
    std::size_t made = 0;
    do {
        // The carried bytes and as much new input as fits, in one piece.
        char work[512];
        std::memcpy(work, carry_, carry_size_);
        std::size_t take = std::min(bytes.size(), sizeof work - carry_size_);
        std::memcpy(work + carry_size_, bytes.data(), take);
        bytes.remove_prefix(take);
        char* in = work;
        std::size_t left = carry_size_ + take;
        carry_size_ = 0;

        while (left > 0) {
            char utf32[sizeof work * 4];
            char* outp = utf32;
            std::size_t space = sizeof utf32;
            std::size_t r = iconv(decode_, &in, &left, &outp, &space);
            // errno is saved here because to_cp932 calls iconv again and can overwrite it.
            int error = r == static_cast<std::size_t>(-1) ? errno : 0;
            made += to_cp932(utf32, sizeof utf32 - space, out + made, room - made);
            // In UTF-8, E3 81 at the end is carried, and 82 from the next call completes it as
            // CP932 82 A0.
            if (error == EINVAL && left <= sizeof carry_) {  // cut at the end: wait for the rest
                std::memcpy(carry_, in, left);
                carry_size_ = left;
                break;
            }
            if (error == EINVAL || error == EILSEQ) {  // not the codeset's: one byte becomes "?"
                if (made < room) out[made++] = unknown;
                ++in;
                --left;
            }
        }
    } while (!bytes.empty());
    return made;
}

std::size_t InputConverter::finish(char* out, std::size_t room)
{
    // However many bytes are carried, they give one "?".
    if (carry_size_ == 0 || room == 0) return 0;
    carry_size_ = 0;
    out[0] = unknown;
    return 1;
}

// Code points to CP932; one CP932 lacks becomes "?".
std::size_t InputConverter::to_cp932(char* utf32, std::size_t size, char* out, std::size_t room)
{
    char* start = out;
    while (size > 0 && room > 0) {
        std::size_t r = iconv(encode_, &utf32, &size, &out, &room);
        if (r != static_cast<std::size_t>(-1) || errno != EILSEQ) break;
        *out++ = unknown;
        --room;
        // iconv stops at the code point it cannot convert, so its four bytes are stepped over by
        // hand.
        utf32 += 4;
        size -= 4;
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace dos
