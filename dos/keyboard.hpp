// The keyboard services.  Both read the process's standard input directly,
// past whatever the text-mode stream holds buffered, as on MS-DOS.  On a
// terminal each read switches to non-canonical, no-echo input for its own
// length and puts the terminal's settings back after it.
//
// In the converted mode a VT terminal's cursor report, ESC "[" row ";"
// column "R" with one to three digits each, arrives in the PC-9801's 8-byte
// form: two digits each, with a leading zero; above 99 as 99.
#pragma once

#include <cstdint>

namespace dos {

// Function 08h, character input without echo: waits for one byte.  At end
// of input it gives 0.
std::uint8_t read_key();

// Function 06h with DL = FFh, direct console input: the waiting byte, or 0
// at once when none waits.
std::uint8_t direct_input();

}  // namespace dos
