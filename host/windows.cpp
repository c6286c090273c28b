// The host calls on Windows: the standard handles in binary mode (the DOS
// stand-in makes its own line ends), the console and the C runtime.
//
// A console gets its VT processing switched on, so that the PC-9801
// controls and colours take effect, and given back as it was at exit.  The
// mode: a console whose output code page is 932, a Japanese system's, takes
// the raw stream as it is; any other console is switched to code page 65001
// for the conversation (both ways, given back at exit) and gets the
// converted mode's UTF-8.  Pipes and files follow the locale variables as on
// POSIX, and take the raw stream without them.  Typed lines are the
// console's own cooked input, which treats a double-byte character as one
// unit on code page 932.  There is no converter for other codesets: the
// build's CP932 tables do UTF-8, and anything else is UTF-8 too.
#include <windows.h>

#include <conio.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.hpp"

namespace host {

namespace {

HANDLE input_handle() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE output_handle() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool is_console(HANDLE h)
{
    DWORD mode;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

// The console as the program found it, to be given back at exit.
struct Console {
    bool output = false;  // standard output is a console
    DWORD output_mode = 0;
    UINT output_code_page = 0;
    UINT input_code_page = 0;
    bool code_pages_changed = false;
};

void give_back_console();

Console& console()
{
    static Console c = [] {
        Console found;
        HANDLE out = output_handle();
        found.output = is_console(out) && GetConsoleMode(out, &found.output_mode) != 0;
        if (found.output) {
            found.output_code_page = GetConsoleOutputCP();
            found.input_code_page = GetConsoleCP();
            SetConsoleMode(out, found.output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
            std::atexit(give_back_console);
        }
        return found;
    }();
    return c;
}

void give_back_console()
{
    Console& c = console();
    if (!c.output) return;
    SetConsoleMode(output_handle(), c.output_mode);
    if (c.code_pages_changed) {
        SetConsoleOutputCP(c.output_code_page);
        SetConsoleCP(c.input_code_page);
    }
}

// errno for a failed ReadFile or WriteFile, as the stand-in reads it.
long failed()
{
    switch (GetLastError()) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: errno = EPIPE; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO; break;
    }
    return -1;
}

}  // namespace

long system_read(char* into, std::size_t room)
{
    DWORD n = 0;
    if (ReadFile(input_handle(), into, static_cast<DWORD>(room), &n, nullptr)) return static_cast<long>(n);
    // A pipe whose writer has gone has ended.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : failed();
}

long system_write(const char* bytes, std::size_t size)
{
    console();
    DWORD n = 0;
    if (WriteFile(output_handle(), bytes, static_cast<DWORD>(size), &n, nullptr)) return static_cast<long>(n);
    return failed();
}

void write_error_line(std::string_view line)
{
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &n, nullptr);
}

// The program's file name without its folder and without ".exe".
const char* program_name()
{
    static char name[MAX_PATH] = "";
    if (!name[0]) {
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
        const char* base = path;
        for (DWORD i = 0; i < n; ++i)
            if (path[i] == '\\' || path[i] == '/') base = path + i + 1;
        const std::size_t size = std::strlen(base) < sizeof name - 1 ? std::strlen(base) : sizeof name - 1;
        std::memcpy(name, base, size);
        name[size] = '\0';
        if (char* dot = std::strrchr(name, '.')) *dot = '\0';
    }
    return name;
}

bool output_is_terminal() { return console().output; }

long read_file(const char* path, char* into, std::size_t room)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    const std::size_t got = room ? std::fread(into, 1, room, file) : 0;
    const bool failed = std::ferror(file);
    const int error = errno;
    std::fclose(file);
    errno = error;
    return failed ? -1 : static_cast<long>(got);
}

void end_terminal_row() { system_write("\r\n", 2); }

void system_exit(int status) { std::exit(status); }

void end_as_broken_pipe()
{
    give_back_console();
    std::_Exit(2);
}

// The console's own line input stands in: no keys are taken.
bool terminal_is_interactive() { return false; }
void take_keys(LineEnds) {}
void give_back_terminal() { give_back_console(); }
bool resumed_since_asked() { return false; }
bool resized_since_asked() { return false; }

bool wait_for_input(int timeout_ms)
{
    HANDLE in = input_handle();
    const DWORD start = GetTickCount();
    for (;;) {
        if (is_console(in)) {
            if (_kbhit()) return true;
        } else {
            DWORD available = 0;
            if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) return true;  // a file, or the end
            if (available > 0) return true;
        }
        if (timeout_ms >= 0 && GetTickCount() - start >= static_cast<DWORD>(timeout_ms)) return false;
        Sleep(1);
    }
}

int terminal_columns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output_handle(), &info)) return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

// On a console, the C runtime's _getch: the key as typed, without echo
// (functions 08h and 06h live on in it).
int read_key_byte(int timeout_ms)
{
    if (timeout_ms >= 0 && !wait_for_input(timeout_ms)) return -1;
    if (is_console(input_handle())) return _getch() & 0xFF;
    char b;
    return system_read(&b, 1) == 1 ? static_cast<unsigned char>(b) : -1;
}

LocalTime local_time()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10};
}

long long steady_hundredths() { return static_cast<long long>(GetTickCount64() / 10); }

const char* default_locale()
{
    Console& c = console();
    if (!c.output) return "ja_JP.CP932";
    if (c.output_code_page == 932) return "ja_JP.CP932";
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    c.code_pages_changed = true;
    return "C.UTF-8";
}

const char* installed_codeset() { return ""; }

Recoding* open_recoding(const char*, const char*) { return nullptr; }
void close_recoding(Recoding*) {}
Recoded recode(Recoding*, const char*&, std::size_t&, char*&, std::size_t&) { return Recoded::not_in_codeset; }
void reset_recoding(Recoding*, char*&, std::size_t&) {}

}  // namespace host
