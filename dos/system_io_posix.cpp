/*
 * Maps standard input and output directly onto unbuffered POSIX descriptor calls.
 */
#include <unistd.h>

#include <cstdlib>

#include "dos/system_io.hpp"

namespace dos {

long system_read(char* into, std::size_t room) { return ::read(STDIN_FILENO, into, room); }

long system_write(const char* bytes, std::size_t size) { return ::write(STDOUT_FILENO, bytes, size); }

bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

// Runs the atexit handlers, so the standard output's at_exit still follows.
void system_exit(int status) { std::exit(status); }

}  // namespace dos
