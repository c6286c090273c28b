// The process's standard input and output as the system gives them: the
// three calls the text-mode streams are built on.  On a POSIX host they are
// the system calls; in a web page (system_io_web.cpp) they are the page's
// terminal, which the program waits on without blocking the page.
#pragma once

#include <cstddef>

namespace dos {

// Up to `room` bytes of standard input: how many arrived, 0 at end of
// input, -1 for a failure (errno tells).  Waits for at least one byte.
long system_read(char* into, std::size_t room);

// Hands `size` bytes to standard output: how many it took, or -1 (errno).
long system_write(const char* bytes, std::size_t size);

// Whether standard output is a terminal, which gets every write at once.
bool output_is_terminal();

// Ends the process with `status` (function 4Ch).
[[noreturn]] void system_exit(int status);

}  // namespace dos
