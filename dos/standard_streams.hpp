// The standard streams in text mode, as MS-DOS gives them to a program.
//
// Output: every write goes to the one standard output stream, in call order.
// In raw mode each LF goes out as CR LF and every other byte unchanged; in
// the converted mode the CP932 stream is converted for the terminal (see
// terminal/output.hpp).  On a terminal every write reaches it before the call
// returns; elsewhere output is held in a block and written out before the
// program waits for input, by flush_output, and at every end of the process
// but a signal: terminate_process, exit and a return from main.  A caller
// may rely on that and on nothing more: these writes do not share C stdio's
// buffer, so mixed with printf their order is not kept.
//
// A write the system refuses does not stop the program; the first refusal
// is told on standard error at the end ("chatbot: write error: No space
// left on device") and the exit status becomes stream_failed.  A reader that
// has gone (a broken pipe) ends the program as SIGPIPE does.  On a terminal
// a program that ends with the cursor inside a row ends the row, once the
// terminal's settings are back, so that the shell's prompt starts a row of
// its own.
//
// Input: one stream of CP932 bytes, in which a CR directly before an LF is
// dropped, read a block at a time.  A read the system refuses (the input a
// folder, closed, failing) ends the input as its end would, and is told
// as a write error is ("chatbot: read error: Is a directory"), with the
// status stream_failed.  With CHATTERBOTS_IDLE set to a number of seconds,
// an input without a byte for that long ends as its end would; a value that
// is not a whole number of seconds is refused before anything is said.
#pragma once

#include <cstddef>
#include <string_view>

#include "terminal/mode.hpp"
#include "terminal/settings.hpp"

namespace dos {

// The exit status of a program whose output could not all be written, or
// whose input could not be read: one that neither way out of a
// conversation (1) nor the end of input (0) gives.
inline constexpr int stream_failed = 2;

// The mode both streams use, from the environment at the first use.
terminal::Mode stream_mode();
// The terminal's settings, which the converted mode's streams and keyboard
// use, from the environment at the first use: read once for all three.
const terminal::TerminalSettings& stream_settings();

// A whole text, as one write.
void write_text(std::string_view text);
// One byte.
void put_char(char c);
// Hands everything pending to the system.  A failed write is not reported:
// a console program's output has nowhere else to go.
void flush_output();

// Ends the process with `status` (function 4Ch), all output written first;
// with stream_failed instead when some of it could not be, or input failed.
[[noreturn]] void terminate_process(int status);

// Ends the process with stream_failed, said in one line on standard error,
// when CHATTERBOTS_IDLE is set to anything but digits (empty and 0 are no
// limit; a value past 2,000,000 seconds is that many).  Called before a
// conversation starts, so that a server's idle limit is never silently off.
void refuse_a_bad_idle_limit();

// Function 3Fh on the standard input: up to `room` bytes of the stream at
// `into` (room for two at least), waiting for at least one; 0 at the end of
// input.  A CR directly before an LF is dropped, also where a read ends
// between the two.  What the program wrote is out before it waits.
std::size_t read_input(char* into, std::size_t room);

}  // namespace dos
