// The converted mode's output: the engine's CP932 stream made fit for a
// VT-compatible terminal that speaks another codeset.
//
// The PC-9801 controls keep their meaning:
//   ESC "[2J"             clear screen; the PC-9801 also homes the cursor, so ESC "[2J" ESC "[H"
//   0x0C                  cursor right one column: ESC "[C"
//   0x1E                  cursor home: ESC "[H"
//   ESC "[>5h" / "[>5l"   hide / show the cursor: ESC "[?25l" / ESC "[?25h"
//   ESC "[>1h" / "[>1l"   function-key line hidden / shown: no VT counterpart, dropped
//   ESC "[>3h" / "[>3l"   20- / 25-line display: no VT counterpart, dropped
// Every other sequence and control byte passes unchanged; with no_colour the
// colour sequences ESC "[3Nm" and the reset ESC "[m" are dropped.  Text is
// converted with the C library's iconv; bytes that are not CP932 become
// U+FFFD, or "?" where the codeset lacks it.  A character or a sequence cut
// between two writes converts whole; `finish` writes out what is left.
#pragma once

#include <iconv.h>

#include <cstddef>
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
    // Ends a half-written character or sequence, as it stands.
    void finish(ByteSink& sink);

private:
    void control(unsigned char c, ByteSink& sink);
    void sequence_done(ByteSink& sink);
    void text(std::string_view cp932, ByteSink& sink);
    void encode(ByteSink& sink, bool at_end);

    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
    bool no_colour_ = false;
    char replacement_[8] = "?";
    std::size_t replacement_size_ = 1;

    // An escape sequence being collected.
    char sequence_[32];
    std::size_t sequence_size_ = 0;

    // CP932 text waiting for the converter: at most a lead byte between calls.
    char pending_[256];
    std::size_t pending_size_ = 0;
};

}  // namespace dos
