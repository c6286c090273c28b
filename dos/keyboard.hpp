// The keyboard services.  Each reads the process's standard input directly,
// past whatever the text-mode stream holds buffered, as on MS-DOS.  On a
// terminal the first call takes the keys from the terminal (no echo, no
// line editing, Enter as CR 0x0D, as on the PC-9801) for the rest of the
// program: a key typed between two calls is never echoed.  The settings the
// program found come back on every way out (host/host.hpp, take_keys).
//
// In the converted mode a typed character arrives as its CP932 bytes, a
// double-byte character as two successive bytes, and a VT terminal's cursor
// report, ESC "[" row ";" column "R" with one to three digits each, arrives
// in the PC-9801's 8-byte form: two digits each, with a leading zero; above
// 99 as 99.
#pragma once

#include <cstdint>

namespace dos {

// Function 08h, character input without echo, with a bound: the byte, or
// -1 when none came within `timeout_ms`.
int read_key_within(int timeout_ms);

// Function 06h with DL = FFh, direct console input: the waiting byte, or 0
// at once when none waits.
std::uint8_t direct_input();

}  // namespace dos
