// The host calls on a POSIX system.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <span>

#include "host/host.hpp"
#include "host/time_zone.hpp"

namespace host {

namespace {

// The terminal's settings as the program found them, and as it runs it.
// Written once, by take_keys, before any handler that reads them is set.
struct TerminalState {
    termios found{};
    termios keys{};
    volatile sig_atomic_t taken = 0;
    volatile sig_atomic_t resumed = 0;
    volatile sig_atomic_t resized = 0;
};

TerminalState& terminal()
{
    static TerminalState state;
    return state;
}

bool in_foreground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: the terminal back, then the signal does
// what it would have done.
void on_ending_signal(int signal_number)
{
    give_back_terminal();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// Ctrl-Z: the terminal back while stopped; taken again on resume.
void on_stop(int)
{
    int saved_errno = errno;
    give_back_terminal();
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);
    // Here again after SIGCONT.
    struct sigaction again{};
    again.sa_handler = on_stop;
    sigaction(SIGTSTP, &again, nullptr);
    errno = saved_errno;
}

void on_resume(int)
{
    int saved_errno = errno;
    TerminalState& t = terminal();
    if (t.taken && in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &t.keys);
    t.resumed = 1;
    errno = saved_errno;
}

void on_resize(int) { terminal().resized = 1; }

void give_back_at_exit() { give_back_terminal(); }

void handle(int signal_number, void (*handler)(int))
{
    struct sigaction old{};
    sigaction(signal_number, nullptr, &old);
    if (old.sa_handler == SIG_IGN) return;  // ignored by whoever started us: stays so
    struct sigaction action{};
    action.sa_handler = handler;  // no SA_RESTART: a waiting read returns, and can redraw
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// A read or a write of `fd`.  A stream set not to block by whoever started
// the program says EAGAIN: it is waited on, as a blocking one would be; an
// EINTR goes back to the caller, as from a blocking call.
template <class Transfer>
long waiting(int fd, short events, Transfer transfer)
{
    for (;;) {
        long n = transfer();
        if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) return n;
        pollfd p{fd, events, 0};
        if (poll(&p, 1, -1) < 0) return -1;
    }
}

}  // namespace

long system_read(char* into, std::size_t room)
{
    return waiting(STDIN_FILENO, POLLIN, [&] { return ::read(STDIN_FILENO, into, room); });
}

long system_write(const char* bytes, std::size_t size)
{
    return waiting(STDOUT_FILENO, POLLOUT, [&] { return ::write(STDOUT_FILENO, bytes, size); });
}

void write_error_line(std::string_view line)
{
    while (!line.empty()) {
        long n = ::write(STDERR_FILENO, line.data(), line.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        line.remove_prefix(static_cast<std::size_t>(n));
    }
}

const char* program_name() { return program_invocation_short_name; }

bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

void system_exit(int status) { std::exit(status); }

void end_as_broken_pipe()
{
    give_back_terminal();
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    std::_Exit(128 + SIGPIPE);
}

bool terminal_is_interactive()
{
    static const bool interactive = [] {
        termios t{};
        return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && tcgetattr(STDIN_FILENO, &t) == 0 &&
               (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
    }();
    return interactive;
}

void take_keys()
{
    TerminalState& t = terminal();
    if (t.taken) return;
    if (tcgetattr(STDIN_FILENO, &t.found) != 0) return;
    t.keys = t.found;
    t.keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    t.keys.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
    t.keys.c_cc[VMIN] = 1;
    t.keys.c_cc[VTIME] = 0;
    std::atexit(give_back_at_exit);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) handle(s, on_ending_signal);
    handle(SIGTSTP, on_stop);
    handle(SIGCONT, on_resume);
    handle(SIGWINCH, on_resize);
    t.taken = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &t.keys);
}

void give_back_terminal()
{
    TerminalState& t = terminal();
    if (t.taken && in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &t.found);
}

bool resized_since_asked()
{
    TerminalState& t = terminal();
    if (!t.resized) return false;
    t.resized = 0;
    return true;
}

bool resumed_since_asked()
{
    TerminalState& t = terminal();
    if (!t.resumed) return false;
    t.resumed = 0;
    return true;
}

bool wait_for_input(int timeout_ms)
{
    pollfd p{STDIN_FILENO, POLLIN, 0};
    for (;;) {
        int n = poll(&p, 1, timeout_ms);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

int terminal_columns()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

int read_key_byte(int timeout_ms)
{
    take_keys();
    if (timeout_ms >= 0 && !wait_for_input(timeout_ms)) return -1;
    char b;
    for (;;) {
        long n = system_read(&b, 1);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 ? static_cast<unsigned char>(b) : -1;
    }
}

namespace {

// The whole of the zone file at `path` into `bytes`: its size, or 0 when it
// cannot be read or is larger.
std::size_t read_zone_file(const char* path, std::span<unsigned char> bytes)
{
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = read(file, bytes.data() + size, bytes.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
        if (size == bytes.size()) {  // no room to know it ended
            size = 0;
            break;
        }
    }
    close(file);
    return size;
}

// The instant under the zone TZ names, as the C library takes TZ: unset, the
// file /etc/localtime; empty, UTC; otherwise the file it names (":" before
// it or not, a relative name under TZDIR or else /usr/share/zoneinfo), or,
// when there is none, the rule it is.  Read without the C library's own
// reader, which brings its streams and allocations into the program for this
// one reading.
ZoneTime zone_time(std::int64_t instant)
{
    ZoneTime time{instant, 0};
    const char* tz = std::getenv("TZ");
    if (tz && !*tz) return time;
    if (tz && *tz == ':') ++tz;
    const char* name = tz ? tz : "/etc/localtime";
    char path[4096];
    if (*name != '/') {
        const char* folder = std::getenv("TZDIR");
        if (!folder || !*folder) folder = "/usr/share/zoneinfo";
        const std::size_t folder_size = std::strlen(folder), name_size = std::strlen(name);
        path[0] = '\0';
        if (folder_size + 1 + name_size < sizeof path) {
            std::memcpy(path, folder, folder_size);
            path[folder_size] = '/';
            std::memcpy(path + folder_size + 1, name, name_size + 1);
        }
        name = path;
    }
    unsigned char bytes[32768];  // the tz database's largest file is under 4 KiB
    const std::size_t size = *name ? read_zone_file(name, bytes) : 0;
    if (size && zone_time_by_file({bytes, size}, instant, time)) return time;
    if (tz && zone_time_by_rule(tz, instant, time)) return time;
    return {instant, 0};
}

}  // namespace

LocalTime local_time()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime local = civil_time(zone_time(now.tv_sec));
    return {local.hour, local.minute, local.second, static_cast<int>(now.tv_nsec / 10'000'000)};
}

const char* default_locale() { return "C"; }

// With the program's own locale left as it was.
const char* installed_codeset()
{
    static char codeset[64];
    char saved[256] = "C";
    if (const char* current = std::setlocale(LC_CTYPE, nullptr)) std::strncpy(saved, current, sizeof saved - 1);
    codeset[0] = '\0';
    if (std::setlocale(LC_CTYPE, "")) {
        const char* name = nl_langinfo(CODESET);
        if (name) std::strncpy(codeset, name, sizeof codeset - 1);
    }
    std::setlocale(LC_CTYPE, saved);
    return codeset;
}

Recoding* open_recoding(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    return cd == reinterpret_cast<iconv_t>(-1) ? nullptr : reinterpret_cast<Recoding*>(cd);
}

void close_recoding(Recoding* recoding) { iconv_close(reinterpret_cast<iconv_t>(recoding)); }

Recoded recode(Recoding* recoding, const char*& in, std::size_t& in_left, char*& out, std::size_t& out_left)
{
    char* from = const_cast<char*>(in);
    const std::size_t r = iconv(reinterpret_cast<iconv_t>(recoding), &from, &in_left, &out, &out_left);
    in = from;
    if (r != static_cast<std::size_t>(-1)) return Recoded::all;
    return errno == E2BIG ? Recoded::no_room : errno == EINVAL ? Recoded::cut_short : Recoded::not_in_codeset;
}

void reset_recoding(Recoding* recoding, char*& out, std::size_t& out_left)
{
    iconv(reinterpret_cast<iconv_t>(recoding), nullptr, nullptr, &out, &out_left);
}

}  // namespace host
