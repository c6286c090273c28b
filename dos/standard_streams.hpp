// The standard streams in text mode, as MS-DOS gives them to a program.
//
// Output: every write goes to the one standard output stream, in call order.
// In raw mode each LF goes out as CR LF and every other byte unchanged; in
// the converted mode the CP932 stream is converted for the terminal (see
// terminal_output.hpp).  On a terminal every write reaches it before the call
// returns; elsewhere output is held in a block and written out before the
// program waits for input, by flush_output, and at every end of the process
// but a signal: terminate_process, exit and a return from main.  A caller
// may rely on that and on nothing more: these writes do not share C stdio's
// buffer, so mixed with printf their order is not kept.
//
// A write the system refuses does not stop the program; the first refusal
// is told on standard error at the end ("chatbot: write error: No space
// left on device") and the exit status becomes write_failed.  A reader that
// has gone (a broken pipe) ends the program as SIGPIPE does.
//
// Input: one stream of CP932 bytes, in which a CR directly before an LF is
// dropped.  All reads share its read position.
#pragma once

#include <string_view>

#include "dos/mode.hpp"

namespace dos {

inline constexpr int end_of_file = -1;

// The exit status of a program whose output could not all be written: one
// that neither way out of a conversation (1) nor the end of input (0) gives.
inline constexpr int write_failed = 2;

// The mode both streams use, from the environment at the first use.
Mode stream_mode();

// A whole text, as one write.
void write_text(std::string_view text);
// One byte.
void put_char(char c);
// Hands everything pending to the system.  A failed write is not reported:
// a console program's output has nowhere else to go.
void flush_output();

// Ends the process with `status` (function 4Ch), all output written first;
// with write_failed instead when some of it could not be.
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
