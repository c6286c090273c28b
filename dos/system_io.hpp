// The process's standard input and output as the host gives them, and the
// terminal behind them: the few calls the DOS services are built on.  On a
// POSIX host (system_io_posix.cpp) they are the system calls; in a web page
// (system_io_web.cpp) they are the page's terminal, which the program waits
// on without blocking the page.
#pragma once

#include <cstddef>
#include <string_view>

namespace dos {

// Up to `room` bytes of standard input: how many arrived, 0 at end of
// input, -1 for a failure (errno tells; EINTR when a signal came first).
// Waits for at least one byte, also on a stream set not to block.
long system_read(char* into, std::size_t room);

// Hands `size` bytes to standard output: how many it took, or -1 (errno).
// Waits for room, also on a stream set not to block.
long system_write(const char* bytes, std::size_t size);

// One line on standard error, as it is; a failure there is nowhere to tell.
void write_error_line(std::string_view line);

// The name the program was started by, without its folder.
const char* program_name();

// Whether standard output is a terminal, which gets every write at once.
bool output_is_terminal();

// Ends the process with `status` (function 4Ch).
[[noreturn]] void system_exit(int status);

// --- The terminal -------------------------------------------------------------

// Whether both standard streams are one terminal in its usual interactive
// state, lines as typed and echoed (canonical mode with echo): the console's
// line input then reads the keys itself.  Asked once; the answer holds for
// the life of the process.
bool terminal_is_interactive();

// Keys one at a time as they are typed: no echo, no line editing by the
// terminal, CR as it is sent; Ctrl-C, Ctrl-Z and Ctrl-\ keep their signals.
// The settings found at the first call are given back on every way out:
// process exit, SIGINT, SIGTERM, SIGHUP, SIGQUIT and a broken pipe, and
// while the program is stopped (taken again when it is resumed in the
// foreground).  A change of the terminal's size is noted (SIGWINCH).
// Nothing happens when standard input is no terminal.
void take_keys();

// The settings found, back now.  Safe in a signal handler.
void give_back_terminal();

// Whether the program was stopped and resumed since the last call: what it
// had drawn may need drawing again.
bool resumed_since_asked();

// Whether the terminal's size changed since the last call (a waiting read
// returns EINTR when it does, once the keys are taken).
bool resized_since_asked();

// Waits up to `timeout_ms` (-1: for ever) until standard input has a byte
// or has ended; false when the time ran out first.
bool wait_for_input(int timeout_ms);

// The terminal's width in columns; 80 when it does not say.
int terminal_columns();

}  // namespace dos
