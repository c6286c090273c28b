// The converted mode's input: what the terminal sends, in its codeset, made
// into the CP932 stream the engine reads.  A sequence cut at the end of one
// read waits for the next; a character CP932 lacks, or bytes that are not
// the codeset's, become "?".  The host's converter decodes the codeset
// (UTF-8, the usual one, is decoded here, as the C library's iconv does); each code point's CP932 form comes
// from the table the build carries (cp932.hpp).  U+FF5E and U+301C both
// become "～" (0x81 0x60).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/host.hpp"
#include "terminal/settings.hpp"

namespace terminal {

class InputConverter {
public:
    InputConverter() = default;
    InputConverter(const InputConverter&) = delete;
    InputConverter& operator=(const InputConverter&) = delete;
    ~InputConverter();

    // False when the C library cannot convert from the codeset.
    bool open(const TerminalSettings& settings);
    // The codeset, else UTF-8, which needs no converter.
    void open_or_utf8(TerminalSettings settings);
    // Converts `bytes` into `out`, which has room for what takes_for gives;
    // gives the number of CP932 bytes made.
    std::size_t convert(std::string_view bytes, char* out, std::size_t room);
    // How many bytes convert may take to make no more than `room`: UTF-8
    // makes no more bytes than it takes, with what it carried; another
    // codeset up to four for one.
    std::size_t takes_for(std::size_t room) const
    {
        if (!decode_utf8_) return room / 4;
        return room > sizeof carry_ ? room - sizeof carry_ : 0;
    }
    // At end of input: a cut sequence left over becomes "?".
    std::size_t finish(char* out, std::size_t room);

private:
    std::size_t to_cp932(char* utf32, std::size_t size, char* out, std::size_t room);
    std::size_t put_code_point(std::uint32_t cp, char* out);
    std::size_t put_code(unsigned code, bool not_nul, char* out);
    std::size_t convert_utf8(const unsigned char* in, std::size_t size, char* out);
    std::size_t invalid_length(const char* bytes, std::size_t size) const;

    host::Recoding* decode_ = nullptr;               // terminal codeset to UTF-32
    char carry_[16];                                  // a sequence cut by the end of a read
    std::size_t carry_size_ = 0;
    bool utf8_ = false;                               // one "?" for each broken UTF-8 sequence
    bool decode_utf8_ = false;                        // UTF-8 decoded here, not by iconv

};

}  // namespace terminal
