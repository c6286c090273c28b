// The standard streams in text mode, as MS-DOS gives them to a program.
//
// Output: every write goes to the one standard output stream, in call order.
// In raw mode each LF goes out as CR LF and every other byte unchanged; in
// the converted mode the CP932 stream is converted for the terminal (see
// terminal_output.hpp).  On a terminal every write reaches it before the call
// returns; elsewhere output is held in a block and written out before the
// program waits for input, and by flush_output at exit.
//
// Input: one stream of CP932 bytes, in which a CR directly before an LF is
// dropped.  All reads share its read position.
#pragma once

#include <string_view>

#include "dos/mode.hpp"

namespace dos {

inline constexpr int end_of_file = -1;

// The mode both streams use, from the environment at the first use.
Mode stream_mode();

// A whole text, as one write.
void write_text(std::string_view text);
// One byte.
void put_char(char c);
// Hands everything pending to the system.  A failed write is not reported:
// a console program's output has nowhere else to go.
void flush_output();

// Ends the process with `status` (function 4Ch), all output written first.
[[noreturn]] void terminate_process(int status);

// What the input stream holds unread; the rest of its state is inside.
struct InputCursor {
    const unsigned char* next = nullptr;
    const unsigned char* end = nullptr;
};
extern InputCursor input_cursor;
// The next byte, read from the system as needed, a CR before an LF dropped.
int next_input(bool take);

// The next input byte (0 to 255) without taking it, or end_of_file.  Most
// bytes are already there, and are not a CR: they are taken at once.
inline int peek_input()
{
    const InputCursor& c = input_cursor;
    return c.next != c.end && *c.next != '\r' ? *c.next : next_input(false);
}

// The next input byte, taken, or end_of_file.
inline int read_input()
{
    InputCursor& c = input_cursor;
    return c.next != c.end && *c.next != '\r' ? *c.next++ : next_input(true);
}

}  // namespace dos
