// The host calls in a web page: the page is the terminal.  The page gives
// the module four functions: `readInput(room)`, a promise of up to `room`
// bytes (an empty array at the end of the conversation); `inputWaiting(ms)`,
// a promise of whether a byte is there or arrives within `ms` (-1: until one
// does); `writeOutput(bytes)`, which takes bytes as the program writes
// them; and `columns()`, the terminal's width now, which a narrow window
// makes fewer than 80.  The program's blocking calls wait on the promises
// (Asyncify).
//
// The page is a terminal in its usual state that passes every key to the
// program as it is typed, so the console's line input runs here as it does
// on a POSIX terminal, and there are no settings to take or give back.
#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/host.hpp"

namespace {

EM_ASYNC_JS(int, page_read, (char* into, int room), {
    const bytes = await Module.readInput(room);
    HEAPU8.set(bytes, into);
    return bytes.length;
});

EM_ASYNC_JS(int, page_input_waiting, (int timeout_ms), {
    return (await Module.inputWaiting(timeout_ms)) ? 1 : 0;
});

EM_JS(void, page_write, (const char* bytes, int size), {
    Module.writeOutput(HEAPU8.slice(bytes, bytes + size));
});

// The page hands a run its files by name; -2: no such file.
EM_JS(int, page_read_file, (const char* path, char* into, int room), {
    const bytes = Module.files && Module.files[UTF8ToString(path)];
    if (!bytes) return -2;
    const n = Math.min(room, bytes.length);
    HEAPU8.set(bytes.subarray(0, n), into);
    return n;
});

// The files a run writes, kept for the page by name, in pieces.
EM_JS(int, page_create_file, (const char* path), {
    Module.written = Module.written || [];
    Module.written.push({ name: UTF8ToString(path), parts: [] });
    return Module.written.length - 1;
});

EM_JS(void, page_write_file, (int file, const char* bytes, int size), {
    Module.written[file].parts.push(HEAPU8.slice(bytes, bytes + size));
});

EM_JS(int, page_columns, (), {
    return Module.columns ? Module.columns() : 80;
});

EM_JS(void, page_error, (const char* text, int size), {
    Module.printErr(UTF8ToString(text, size));
});

// The width the line input was last given, to tell a change of it.
int& columns_told()
{
    static int columns = 0;
    return columns;
}

}  // namespace

namespace host {

long system_read(char* into, std::size_t room) { return page_read(into, static_cast<int>(room)); }

long system_write(const char* bytes, std::size_t size)
{
    page_write(bytes, static_cast<int>(size));
    return static_cast<long>(size);
}

bool output_is_terminal() { return true; }

long read_file(const char* path, char* into, std::size_t room)
{
    const int n = page_read_file(path, into, static_cast<int>(room));
    if (n == -2) errno = ENOENT;
    return n < 0 ? -1 : n;
}

int create_file(const char* path) { return page_create_file(path); }

bool write_file(int file, std::string_view bytes)
{
    page_write_file(file, bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

bool close_file(int) { return true; }

// The page's files have one name each.
bool same_file(const char* a, const char* b) { return std::strcmp(a, b) == 0 && page_read_file(a, nullptr, 0) >= 0; }

// The page hears standard error line by line, without their ends.
void write_error_line(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        page_error(text.data(), static_cast<int>(end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

const char* program_name() { return "chatterbot"; }

// The page learns of the end through the module's onExit, even while the
// runtime is kept alive for a read that will never come.
void system_exit(int status) { emscripten_force_exit(status); }

void end_as_broken_pipe() { emscripten_force_exit(2); }  // the page never goes away first

void end_terminal_row() { system_write("\r\n", 2); }

bool terminal_is_interactive() { return true; }

void take_keys(LineEnds) {}

void give_back_terminal() {}

bool resumed_since_asked() { return false; }

bool resized_since_asked()
{
    const int now = page_columns();
    const bool changed = columns_told() != 0 && now != columns_told();
    columns_told() = now;
    return changed;
}

bool wait_for_input(int timeout_ms) { return page_input_waiting(timeout_ms) != 0; }

int terminal_columns()
{
    const int columns = page_columns();
    columns_told() = columns;
    return columns > 0 ? columns : 80;
}

int read_key_byte(int timeout_ms)
{
    if (timeout_ms >= 0 && !wait_for_input(timeout_ms)) return -1;
    char b;
    return system_read(&b, 1) == 1 ? static_cast<unsigned char>(b) : -1;
}

// The page's clock, through the C library the module carries.
LocalTime local_time()
{
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10'000'000)};
}

long long steady_hundredths() { return static_cast<long long>(emscripten_get_now() / 10); }

// The page is UTF-8, and converts nothing else.
const char* default_locale() { return "C.UTF-8"; }
// The page sets LC_ALL for the conversation and LANGUAGE to its own language.
const char* message_locale()
{
    const char* value = std::getenv("LC_ALL");
    return value ? value : "";
}
const char* message_languages()
{
    const char* value = std::getenv("LANGUAGE");
    return value ? value : "";
}
const char* error_text(int error) { return std::strerror(error); }
bool write_message_to_console(int, std::string_view) { return false; }
const char* console_locale() { return nullptr; }
const char* installed_codeset() { return "UTF-8"; }
Recoding* open_recoding(const char*, const char*) { return nullptr; }
void close_recoding(Recoding*) {}
Recoded recode(Recoding*, const char*&, std::size_t&, char*&, std::size_t&) { return Recoded::not_in_codeset; }
void reset_recoding(Recoding*, char*&, std::size_t&) {}

}  // namespace host
