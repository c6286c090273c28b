// The host calls on Windows: the standard handles in binary mode (the DOS
// stand-in makes its own line ends), the console and the C runtime.
//
// A console is written and read in UTF-16, whatever its code pages: the
// program gives it the converted mode's UTF-8 (the CP932 table's
// characters, the PC-9801 controls in their VT meaning), which is written
// with WriteConsoleW, VT processing switched on; the cursor's moves and
// the erases are made with the console's own calls.  When both standard
// streams are a console, the keys are taken as on a POSIX terminal: the
// console's key events (ReadConsoleInputW) become the bytes a VT terminal
// sends, UTF-8 and escape sequences, for the program's own line input.
// The console's modes are given back at exit and on Ctrl-C, Ctrl-Break and
// the window's closing.  Pipes and files follow the locale variables as on
// POSIX, and take the raw stream without them; typed lines on a console
// whose output is not one stay the console's own cooked input.  There is no
// converter for other codesets: the build's CP932 tables do UTF-8, and
// anything else is UTF-8 too.
#include <windows.h>

#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cp932/utf8.hpp"
#include "host/host.hpp"
#include "pc9801/sequences.hpp"

namespace host {

namespace {

HANDLE input_handle() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE output_handle() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool is_console(HANDLE h)
{
    DWORD mode;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

// The console as the program found it, to be given back, and what the
// program keeps of it while it runs.
struct Console {
    bool input = false;  // standard input is a console
    bool output = false;
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    volatile LONG keys_taken = 0;
    bool resized = false;
    // Keys read and not yet handed on, as a VT terminal sends them.
    char keys[64];
    std::size_t key_head = 0, key_count = 0;
    wchar_t high_surrogate = 0;  // the first half of a character beyond U+FFFF
    // The first bytes of a UTF-8 character that a write cut, for the next.
    char cut[4];
    std::size_t cut_size = 0;
    // A cursor move or an erase being read, which a write may cut too; and
    // the lowest row the output has reached, down to which an erase below
    // reaches.
    char command[16];
    std::size_t command_size = 0;
    SHORT lowest_row = 0;
};

void give_back_console();

// Ctrl-C, Ctrl-Break, the window closed: the modes back.  Ctrl-C and
// Ctrl-Break end the process with the cursor on a row of its own, as on a
// POSIX terminal, and the status a console program gives for them
// (STATUS_CONTROL_C_EXIT); else the system's own ending (the handler after
// this one).
BOOL WINAPI on_console_event(DWORD event)
{
    give_back_console();
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output_handle(), &info) && info.dwCursorPosition.X != 0) {
        DWORD n = 0;
        WriteConsoleW(output_handle(), L"\r\n", 2, &n, nullptr);
    }
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

Console& console()
{
    static Console c = [] {
        Console found;
        HANDLE in = input_handle(), out = output_handle();
        found.output = is_console(out) && GetConsoleMode(out, &found.output_mode) != 0;
        found.input = is_console(in) && GetConsoleMode(in, &found.input_mode) != 0;
        if (found.output)
            SetConsoleMode(out, found.output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        if (found.output || found.input) {
            std::atexit(give_back_console);
            SetConsoleCtrlHandler(on_console_event, TRUE);
        }
        return found;
    }();
    return c;
}

void give_back_console()
{
    Console& c = console();
    if (c.output) SetConsoleMode(output_handle(), c.output_mode);
    if (c.keys_taken) SetConsoleMode(input_handle(), c.input_mode);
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

// --- The console's output: UTF-8 written as UTF-16 -------------------------

bool write_wide(const wchar_t* text, std::size_t size, HANDLE to = output_handle())
{
    while (size > 0) {
        DWORD n = 0;
        if (!WriteConsoleW(to, text, static_cast<DWORD>(size), &n, nullptr) || n == 0) return false;
        text += n;
        size -= n;
    }
    return true;
}

// The bytes as UTF-16; a character cut at the end is kept for the next
// write, and a byte that is no UTF-8 is shown as U+FFFD.
bool write_utf8(const char* bytes, std::size_t size)
{
    Console& c = console();
    wchar_t wide[512];
    std::size_t n = 0;
    char sequence[4];
    std::size_t at = 0;
    while (at < size || c.cut_size > 0) {
        // The next character's bytes: the cut ones first.
        std::size_t have = c.cut_size;
        std::memcpy(sequence, c.cut, have);
        c.cut_size = 0;
        const std::size_t wanted = have > 0 ? cp932::utf8_length(static_cast<unsigned char>(sequence[0]))
                                            : cp932::utf8_length(static_cast<unsigned char>(bytes[at]));
        while (have < (wanted ? wanted : 1) && at < size) sequence[have++] = bytes[at++];
        const cp932::Utf8Sequence s = cp932::decode_utf8({sequence, have});
        if (s.length == 0 && have < wanted && at == size) {
            bool continuing = true;
            for (std::size_t i = 1; i < have; ++i) continuing &= cp932::is_continuation(static_cast<unsigned char>(sequence[i]));
            if (continuing) {  // the rest comes with the next write
                std::memcpy(c.cut, sequence, have);
                c.cut_size = have;
                break;
            }
        }
        char32_t cp = s.length ? s.code_point : U'\uFFFD';
        if (s.length == 0 && have > 1) {  // only the first byte is given up; the rest is read again
            std::memcpy(c.cut, sequence + 1, have - 1);
            c.cut_size = have - 1;
        }
        if (cp >= 0x10000) {
            wide[n++] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
            cp = 0xDC00 + ((cp - 0x10000) & 0x3FF);
        }
        wide[n++] = static_cast<wchar_t>(cp);
        if (n + 2 > sizeof wide / sizeof wide[0]) {
            if (!write_wide(wide, n)) return false;
            n = 0;
        }
    }
    return write_wide(wide, n);
}

// The cursor's moves and the erases that the line input and the console
// write, ESC "[", a number and one of these finals, are made with the
// console's own calls: a console that takes VT sequences does them the
// same, and one that keeps them as text in its cells (Wine's) would lose
// its place in the rows.  Every other sequence is written as it is.
constexpr char console_commands[] = "ABCDJK";

CONSOLE_SCREEN_BUFFER_INFO screen_info()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output_handle(), &info);
    return info;
}

// The screen as it is, its cursor's row noted as the lowest the output
// has reached when it is.
CONSOLE_SCREEN_BUFFER_INFO noted_screen_info()
{
    const CONSOLE_SCREEN_BUFFER_INFO info = screen_info();
    Console& c = console();
    c.lowest_row = std::max(c.lowest_row, info.dwCursorPosition.Y);
    return info;
}

// Spaces from `at` to the end of its row, the cursor left where it was.
bool erase_row_from(COORD at, SHORT width)
{
    static const wchar_t spaces[] = L"                                                                ";
    if (!SetConsoleCursorPosition(output_handle(), at)) return false;
    for (int left = width - at.X; left > 0;) {
        const int n = std::min<int>(left, static_cast<int>(std::size(spaces)) - 1);
        if (!write_wide(spaces, static_cast<std::size_t>(n))) return false;
        left -= n;
    }
    return true;
}

// The command of c.command, whose final is `final`; false for a number
// it does not take, which is then written as it is.
bool console_command(char final)
{
    Console& c = console();
    const char* const parameters = c.command + 2;
    const char* const end = c.command + c.command_size;
    int n = 0;  // none: 0
    if (parameters != end) {
        const std::from_chars_result read = std::from_chars(parameters, end, n);
        if (read.ec != std::errc{} || read.ptr != end || n > 99999) return false;  // far past any console
    }
    const CONSOLE_SCREEN_BUFFER_INFO info = noted_screen_info();
    const COORD was = info.dwCursorPosition;
    const SHORT width = info.dwSize.X;
    COORD to = was;
    const int moves = std::max(n, 1);
    switch (final) {
    case 'A': to.Y = static_cast<SHORT>(std::max<int>(was.Y - moves, info.srWindow.Top)); break;
    case 'B': to.Y = static_cast<SHORT>(std::min<int>(was.Y + moves, info.srWindow.Bottom)); break;
    case 'C': to.X = static_cast<SHORT>(std::min<int>(was.X + moves, width - 1)); break;
    case 'D': to.X = static_cast<SHORT>(std::max<int>(was.X - moves, 0)); break;
    case 'K':
    case 'J':
        if (n != 0) return false;  // only from the cursor on
        erase_row_from(was, width);
        if (final == 'J')
            for (SHORT row = static_cast<SHORT>(was.Y + 1); row <= c.lowest_row; ++row) erase_row_from({0, row}, width);
        break;
    }
    SetConsoleCursorPosition(output_handle(), to);
    return true;
}

// A sequence that is not one of those goes with the text after it, in one
// write, as a console that keeps it as text needs it to reach the terminal
// whole.
bool write_console(const char* bytes, std::size_t size)
{
    Console& c = console();
    std::size_t text = 0;                  // where the bytes not yet written begin
    std::size_t earlier = c.command_size;  // of the sequence being read, the bytes earlier writes gave
    for (std::size_t i = 0; i < size; ++i) {
        const char b = bytes[i];
        if (c.command_size == 0) {
            if (b != '\x1b') continue;
            if (!write_utf8(bytes + text, i - text)) return false;
            text = i;
            earlier = 0;
            c.command[c.command_size++] = b;
            continue;
        }
        const bool more = c.command_size == 1 ? b == '[' : pc9801::is_parameter_byte(b);
        if (more && c.command_size < sizeof c.command) {
            c.command[c.command_size++] = b;
            continue;
        }
        if (c.command_size >= 2 && b != '\0' && std::strchr(console_commands, b) && console_command(b)) {
            c.command_size = 0;
            text = i + 1;
            continue;
        }
        // Not one of them: it is written as it stands, with what follows.
        if (earlier > 0 && !write_utf8(c.command, earlier)) return false;
        c.command_size = earlier = 0;
        if (b == '\x1b') --i;  // it begins the next
    }
    if (!write_utf8(bytes + text, (c.command_size > 0 ? text : size) - text)) return false;
    noted_screen_info();
    return true;
}

// --- The console's keys, as a VT terminal sends them -------------------------

struct KeySequence {
    WORD key;
    const char* bytes;
};
constexpr KeySequence key_sequences[] = {
    {VK_UP, "\x1b[A"},    {VK_DOWN, "\x1b[B"},   {VK_RIGHT, "\x1b[C"},  {VK_LEFT, "\x1b[D"},
    {VK_HOME, "\x1b[H"},  {VK_END, "\x1b[F"},    {VK_INSERT, "\x1b[2~"}, {VK_DELETE, "\x1b[3~"},
    {VK_PRIOR, "\x1b[5~"}, {VK_NEXT, "\x1b[6~"}, {VK_F1, "\x1bOP"},     {VK_F2, "\x1bOQ"},
    {VK_F3, "\x1bOR"},    {VK_F4, "\x1bOS"},     {VK_F5, "\x1b[15~"},   {VK_F6, "\x1b[17~"},
    {VK_F7, "\x1b[18~"},  {VK_F8, "\x1b[19~"},   {VK_F9, "\x1b[20~"},   {VK_F10, "\x1b[21~"},
    {VK_F11, "\x1b[23~"}, {VK_F12, "\x1b[24~"},
};

void queue_keys(Console& c, const char* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n && c.key_count < sizeof c.keys; ++i)
        c.keys[(c.key_head + c.key_count++) % sizeof c.keys] = bytes[i];
}

// One key event, as the bytes a terminal would send for it, as many times
// as it repeats: a key of the table by its sequence, Backspace as DEL, a
// character as UTF-8.
void take_key_event(Console& c, const KEY_EVENT_RECORD& k)
{
    if (!k.bKeyDown) return;
    const wchar_t unit = k.uChar.UnicodeChar;
    const char* bytes = nullptr;
    char character[4];
    std::size_t n = 0;
    if (unit == 0) {
        for (const KeySequence& s : key_sequences)
            if (s.key == k.wVirtualKeyCode) bytes = s.bytes, n = std::strlen(s.bytes);
        if (!bytes) return;  // Shift, Ctrl and the other keys alone send nothing
    } else if (unit >= 0xD800 && unit < 0xDC00) {
        c.high_surrogate = unit;
        return;
    } else {
        char32_t cp = unit;
        if (unit >= 0xDC00 && unit < 0xE000) {
            if (!c.high_surrogate) return;
            cp = 0x10000 + ((char32_t{c.high_surrogate} - 0xD800) << 10) + (unit - 0xDC00);
        }
        c.high_surrogate = 0;
        if (k.wVirtualKeyCode == VK_BACK && cp == 0x08) cp = 0x7F;
        n = cp932::put_utf8(cp, character);
        bytes = character;
    }
    for (WORD repeat = k.wRepeatCount ? k.wRepeatCount : 1; repeat > 0; --repeat) queue_keys(c, bytes, n);
}

// One input record taken into the keys: false when it tells of a change of
// the console's size.
bool take_record(Console& c)
{
    INPUT_RECORD r;
    DWORD n = 0;
    if (!ReadConsoleInputW(input_handle(), &r, 1, &n) || n == 0) return true;
    if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        c.resized = true;
        return false;
    }
    if (r.EventType == KEY_EVENT) take_key_event(c, r.Event.KeyEvent);
    return true;
}

}  // namespace

long system_read(char* into, std::size_t room)
{
    Console& c = console();
    if (c.keys_taken) {
        while (c.key_count == 0)
            if (!take_record(c)) {
                errno = EINTR;
                return -1;
            }
        std::size_t n = 0;
        for (; n < room && c.key_count > 0; ++n, --c.key_count, c.key_head = (c.key_head + 1) % sizeof c.keys)
            into[n] = c.keys[c.key_head];
        return static_cast<long>(n);
    }
    DWORD n = 0;
    if (ReadFile(input_handle(), into, static_cast<DWORD>(room), &n, nullptr)) return static_cast<long>(n);
    // A pipe whose writer has gone has ended.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : failed();
}

long system_write(const char* bytes, std::size_t size)
{
    if (console().output) {
        if (write_console(bytes, size)) return static_cast<long>(size);
        errno = EIO;
        return -1;
    }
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

bool same_file(const char* a, const char* b)
{
    // The volume and the file's index, which every name of one file shares.
    auto identity = [](const char* path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool got = GetFileInformationByHandle(h, &info) != 0;
        CloseHandle(h);
        return got;
    };
    BY_HANDLE_FILE_INFORMATION one{}, other{};
    return identity(a, one) && identity(b, other) && one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

int create_file(const char* path)
{
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

bool write_file(int file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const unsigned part = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const int n = _write(file, bytes.data(), part);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool close_file(int file) { return _close(file) == 0; }

void end_terminal_row() { system_write("\r\n", 2); }

void system_exit(int status) { std::exit(status); }

void end_as_broken_pipe()
{
    give_back_console();
    std::_Exit(2);
}

// Both streams a console with its own line input: the program takes the
// keys and edits the line itself, as on a POSIX terminal.
bool terminal_is_interactive()
{
    const Console& c = console();
    return c.input && c.output && (c.input_mode & ENABLE_LINE_INPUT) && (c.input_mode & ENABLE_ECHO_INPUT);
}

// The console writes no line end of its own: nothing to choose.
void take_keys(LineEnds)
{
    Console& c = console();
    if (!terminal_is_interactive() || c.keys_taken) return;
    const DWORD keys = (c.input_mode & ~DWORD{ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT}) |
                       ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
    if (SetConsoleMode(input_handle(), keys)) c.keys_taken = 1;
}

void give_back_terminal() { give_back_console(); }
bool resumed_since_asked() { return false; }

bool resized_since_asked()
{
    Console& c = console();
    const bool resized = c.resized;
    c.resized = false;
    return resized;
}

bool wait_for_input(int timeout_ms)
{
    Console& c = console();
    HANDLE in = input_handle();
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (c.keys_taken) {
            if (c.key_count > 0) return true;
            DWORD events = 0;
            if (GetNumberOfConsoleInputEvents(in, &events) && events > 0) {
                take_record(c);
                continue;
            }
        } else if (c.input) {
            if (_kbhit()) return true;
        } else {
            DWORD available = 0;
            if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) return true;  // a file, or the end
            if (available > 0) return true;
        }
        const ULONGLONG waited = GetTickCount64() - start;
        if (timeout_ms >= 0 && waited >= static_cast<ULONGLONG>(timeout_ms)) return false;
        if (c.keys_taken)
            WaitForSingleObject(in, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(static_cast<ULONGLONG>(timeout_ms) - waited));
        else
            Sleep(1);
    }
}

int terminal_columns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output_handle(), &info)) return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

// The key as typed: from the taken keys, as on POSIX; on a console whose
// output is not one, the C runtime's _getch; else the next byte.
int read_key_byte(int timeout_ms)
{
    take_keys();
    if (timeout_ms >= 0 && !wait_for_input(timeout_ms)) return -1;
    if (!console().keys_taken && console().input) return _getch() & 0xFF;
    char b;
    for (;;) {
        const long n = system_read(&b, 1);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 ? static_cast<unsigned char>(b) : -1;
    }
}

LocalTime local_time()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10};
}

long long steady_hundredths() { return static_cast<long long>(GetTickCount64() / 10); }

// Pipes and files without locale variables take the raw stream; a console
// takes UTF-8, whatever the variables say, and writes it as UTF-16.
const char* default_locale() { return "ja_JP.CP932"; }
const char* message_locale()
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? "ja_JP" : "en_US";
}
const char* message_languages() { return ""; }
const char* error_text(int error) { return std::strerror(error); }

bool write_message_to_console(int stream, std::string_view utf8)
{
    const HANDLE to = GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (!is_console(to) || utf8.size() > 4096) return false;
    wchar_t wide[4096];
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide, 4096);
    if (n <= 0) return false;
    std::fflush(stream == 1 ? stdout : stderr);
    write_wide(wide, static_cast<std::size_t>(n), to);  // a failure there is nowhere to tell
    return true;
}
const char* console_locale() { return console().output ? "C.UTF-8" : nullptr; }

const char* installed_codeset() { return ""; }

Recoding* open_recoding(const char*, const char*) { return nullptr; }
void close_recoding(Recoding*) {}
Recoded recode(Recoding*, const char*&, std::size_t&, char*&, std::size_t&) { return Recoded::not_in_codeset; }
void reset_recoding(Recoding*, char*&, std::size_t&) {}

}  // namespace host
