// The host: every service the DOS stand-in and the terminal edge take from
// the system the program runs on, as a few small named functions.  Each
// host has one file: posix.cpp (the system calls and the C library),
// web.cpp (the page's terminal, which the program waits on without blocking
// the page) and windows.cpp (the console and the C runtime).  A port is a
// new file here.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// Up to `room` bytes of standard input: how many arrived, 0 at end of
// input, -1 for a failure (errno tells; EINTR when a signal came first).
// Waits for at least one byte, also on a stream set not to block.
long system_read(char* into, std::size_t room);

// Hands `size` bytes to standard output: how many it took, or -1 (errno).
// Waits for room, also on a stream set not to block.
long system_write(const char* bytes, std::size_t size);

// One line on standard error, as it is; a failure there is nowhere to tell.
void write_error_line(std::string_view line);

// A message of the program's own, UTF-8, written to standard output (1)
// or standard error (2) when that is a console the host writes itself
// (Windows: as UTF-16, whatever its code page); false when it is not, and
// the program writes it in the terminal's codeset.
bool write_message_to_console(int stream, std::string_view utf8);

// The name the program was started by, without its folder.
const char* program_name();

// Whether standard output is a terminal, which gets every write at once.
bool output_is_terminal();

// One line end to standard output, a terminal, as its settings now want
// it: LF where the terminal adds the CR itself, else CR LF.
void end_terminal_row();

// Ends the process with `status` (function 4Ch).
[[noreturn]] void system_exit(int status);

// Ends the process at once, as a write to a reader that has gone ends it
// (SIGPIPE on POSIX), the terminal given back first.
[[noreturn]] void end_as_broken_pipe();

// --- Files ------------------------------------------------------------------

// Up to `room` bytes from the start of the file at `path` (room 0: whether
// it can be read): how many it gave, or -1 for a failure (errno tells).  In
// a web page the files are the ones the page hands the program.
long read_file(const char* path, char* into, std::size_t room);

// Whether the paths name one file that exists (a link, another name or the
// same name for it).
bool same_file(const char* a, const char* b);

// A file the program writes, made anew at `path`: its handle, or -1 for a
// failure (errno tells).  In a web page the files written go to the page.
int create_file(const char* path);
// `bytes` added to it: false for a failure (errno tells).
bool write_file(int file, std::string_view bytes);
// Closed: false when what was written could not all be kept (errno tells).
bool close_file(int file);

// --- The terminal -------------------------------------------------------------

// Whether both standard streams are one terminal in its usual interactive
// state, lines as typed and echoed (canonical mode with echo): the console's
// line input then reads the keys itself.  Asked once; the answer holds for
// the life of the process.
bool terminal_is_interactive();

// What the terminal does with a line end the program writes while the keys
// are taken: adds the CR before it, as it does for a shell; or nothing, for
// a stream that writes its own CR LF.
enum class LineEnds { completed, as_written };

// Keys one at a time as they are typed: no echo, no line editing by the
// terminal, CR as it is sent; Ctrl-C, Ctrl-Z and Ctrl-\ keep their signals.
// The settings found at the first call are given back on every way out
// that the process can see: exit, and every signal that would end it
// (SIGKILL cannot be caught); and while the program is stopped (taken again
// when it is resumed in the foreground).  A change of the terminal's size
// is noted (SIGWINCH).  Only the first call's line ends count.  Nothing
// happens when standard input is no terminal.
void take_keys(LineEnds line_ends = LineEnds::completed);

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

// One key byte from standard input as typed, waiting for it at most
// `timeout_ms` (-1: for ever): the byte, or -1 when none came or input ended.
// Takes the keys first (take_keys).
int read_key_byte(int timeout_ms);

// --- The clock ----------------------------------------------------------------

struct LocalTime {
    int hour;
    int minute;
    int second;
    int hundredths;
};

// The host's local time of day.
LocalTime local_time();

// A clock that only runs forward, whatever the local time does (a change of
// the zone's offset, the clock set): hundredths of a second from some start.
long long steady_hundredths();

// --- The locale ---------------------------------------------------------------

// The locale when the environment names none: "C" on POSIX.
const char* default_locale();

// The locale a console takes whatever the environment names, where the
// host writes it itself (Windows: UTF-8, written as UTF-16); else null.
const char* console_locale();

// The codeset of the locale the environment installs, or "" when it installs
// none the host knows.
const char* installed_codeset();

// --- Messages ---------------------------------------------------------------

// The locale whose language messages are told in, and the list of
// languages that goes before it (gettext's LANGUAGE, "ja:en"), each "" when
// none is set.  POSIX: LC_ALL, LC_MESSAGES or LANG, and LANGUAGE; Windows:
// the user's interface language; the page: the variables it sets.
const char* message_locale();
const char* message_languages();

// The text of a system error (an errno), in the language of the locale's
// messages where the host's C library has it, as UTF-8 (POSIX); else in
// English (Windows and the page, whose C libraries speak only English).
const char* error_text(int error);

// --- Codesets beyond the program's own tables --------------------------------
// What the C library's iconv does, where the host has a converter; a host
// without one opens none, and the conversation is in UTF-8.

struct Recoding;

// A converter from one codeset to another, or null.
Recoding* open_recoding(const char* to, const char* from);
void close_recoding(Recoding* recoding);

enum class Recoded { all, no_room, not_in_codeset, cut_short };

// Converts from `in` into `out` as far as it can, moving both on: `all`, or
// why it stopped (no room left; a character the target lacks, or bytes that
// are not the source's, at `in`; a character cut by the end of `in`).
Recoded recode(Recoding* recoding, const char*& in, std::size_t& in_left, char*& out, std::size_t& out_left);

// A stateful target back in its first state, at `out`.
void reset_recoding(Recoding* recoding, char*& out, std::size_t& out_left);

}  // namespace host
