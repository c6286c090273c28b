// The converted mode's output: the engine's CP932 stream made fit for a
// VT-compatible terminal that speaks another codeset.
//
// The PC-9801 controls keep their meaning, as console/sequences.hpp gives
// it on a VT (the clear also homes the cursor, 0x0C is ESC "[C", 0x1E is
// ESC "[H", the cursor's visibility is ESC "[?25l" / "[?25h", and the
// function-key line and the line modes, which a VT lacks, are dropped).
// Every other sequence and control byte passes unchanged; with no_colour the
// colour sequences ESC "[3Nm" and the reset ESC "[m" are dropped.  Text is
// converted to UTF-8 through the CP932 table the build carries (cp932.hpp),
// one character the first time it is seen and from a cache after that; for
// a terminal of another codeset the UTF-8 is recoded with the C library's
// iconv, which keeps its state across writes.  Bytes that are not CP932
// become U+FFFD, or "?" where the codeset lacks it.  A character or a sequence cut
// between two writes converts whole.  Text is converted a block at a time:
// `flush` hands on all but a half-written character or sequence, `finish`
// everything, as it stands.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/terminal_settings.hpp"

namespace dos {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void put(std::string_view bytes) = 0;
};

class OutputConverter {
public:
    OutputConverter() = default;
    OutputConverter(const OutputConverter&) = delete;
    OutputConverter& operator=(const OutputConverter&) = delete;
    ~OutputConverter();

    // False when the C library cannot convert to the codeset.
    bool open(const TerminalSettings& settings);
    void convert(std::string_view cp932, ByteSink& sink);
    void flush(ByteSink& sink);
    void finish(ByteSink& sink);
    // finish, and a stateful codeset back in its first state: at the end.
    void end(ByteSink& sink);

private:
    bool whole_sequence(std::string_view text, std::size_t& at);
    void control(unsigned char c);
    void sequence_done();
    void ascii(const char* bytes, std::size_t size);
    void put_bytes(const char* bytes, std::size_t size);
    void character(unsigned code);
    void learn(unsigned code);
    void replacement() { put_bytes(replacement_, replacement_size_); }
    void make_room(std::size_t size);
    void hand_on(ByteSink& sink);

    iconv_t recode_ = reinterpret_cast<iconv_t>(-1);  // UTF-8 to a terminal of another codeset
    char carry_[8];                                   // a UTF-8 character cut at the end of a block
    std::size_t carry_size_ = 0;
    bool no_colour_ = false;
    char replacement_[8] = "?";
    std::size_t replacement_size_ = 1;

    // An escape sequence being collected.
    char sequence_[32];
    std::size_t sequence_size_ = 0;

    // A lead byte whose trail is still to come, or 0.
    unsigned char lead_ = 0;

    // Converted text on its way to the sink: handed on by flush and finish,
    // and whenever it fills.
    char out_[8192];
    std::size_t out_size_ = 0;
    ByteSink* sink_ = nullptr;  // the sink of the call under way

    // Each CP932 character's UTF-8, by its code (the byte, or lead << 8 |
    // trail): `size` 0 for not yet looked up, `not_cp932` for none.
    struct Glyph {
        std::uint8_t size;
        char bytes[7];
    };
    static constexpr std::uint8_t not_cp932 = 0xFF;
    Glyph* glyphs_ = nullptr;  // 0x10000 of them, zeroed pages taken as they are used
};

}  // namespace dos
