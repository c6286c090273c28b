// The host calls on a POSIX system.
#include <iconv.h>
#include <langinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <ctime>

#include "host/host.hpp"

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

// Every signal whose default ends the process: the terminal back, then the
// signal does what it would have done.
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

long read_file(const char* path, char* into, std::size_t room)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t got = 0;
    long n = 0;
    while (got < room && ((n = read(fd, into + got, room - got)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) got += static_cast<std::size_t>(n);
    const int error = errno;
    close(fd);
    errno = error;
    return n < 0 ? -1 : static_cast<long>(got);
}

bool same_file(const char* a, const char* b)
{
    struct stat one {}, other {};
    return stat(a, &one) == 0 && stat(b, &other) == 0 && one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

int create_file(const char* path) { return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); }

bool write_file(int file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(file, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool close_file(int file) { return close(file) == 0; }

void end_terminal_row()
{
    termios t{};
    const bool adds_cr = tcgetattr(STDOUT_FILENO, &t) == 0 && (t.c_oflag & OPOST) && (t.c_oflag & ONLCR);
    // Nothing to tell if it fails: the conversation is over.
    if (adds_cr)
        system_write("\n", 1);
    else
        system_write("\r\n", 2);
}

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

// The signals that end a process by default and can be caught, SIGPIPE
// too: the terminal comes back before any of them ends the program.
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                                  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
                                  SIGVTALRM, SIGPROF, SIGIO, SIGSYS
#ifdef SIGSTKFLT
                                  , SIGSTKFLT
#endif
#ifdef SIGPWR
                                  , SIGPWR
#endif
};

void take_keys(LineEnds line_ends)
{
    TerminalState& t = terminal();
    if (t.taken) return;
    if (tcgetattr(STDIN_FILENO, &t.found) != 0) return;
    t.keys = t.found;
    t.keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    t.keys.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
    if (line_ends == LineEnds::as_written) t.keys.c_oflag &= static_cast<tcflag_t>(~ONLCR);
    t.keys.c_cc[VMIN] = 1;
    t.keys.c_cc[VTIME] = 0;
    std::atexit(give_back_at_exit);
    for (int s : ending_signals) handle(s, on_ending_signal);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) handle(s, on_ending_signal);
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

// Whether the C library may be given TZ as it stands.  It reads TZ as a
// file first (unset: /etc/localtime; a leading ":" dropped; a relative name
// under TZDIR, else /usr/share/zoneinfo) and then as a rule such as "JST-9".
// Opening whatever TZ names would wait on a FIFO, or read the conversation
// from TZ=/dev/stdin: a name is passed only when it is a regular file or
// nothing at all, which leaves the rules.  Anything else is read as a zone
// file the C library cannot read is: as UTC.
bool time_zone_is_sound()
{
    const char* tz = std::getenv("TZ");
    if (tz && !*tz) return true;  // UTC
    if (tz && *tz == ':') ++tz;
    const char* name = tz ? tz : "/etc/localtime";
    char path[4096];
    if (*name != '/') {
        const char* folder = std::getenv("TZDIR");
        if (!folder || !*folder) folder = "/usr/share/zoneinfo";
        const int n = std::snprintf(path, sizeof path, "%s/%s", folder, name);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return true;  // no file: a rule, or UTC
        name = path;
    }
    struct stat status{};
    if (stat(name, &status) != 0) return true;  // the C library cannot open it either
    return S_ISREG(status.st_mode);
}

}  // namespace

LocalTime local_time()
{
    static const bool zone_sound = time_zone_is_sound();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
    if (!zone_sound) {  // UTC; even gmtime_r would have the C library read TZ
        const long long of_day = (now.tv_sec % 86400 + 86400) % 86400;
        return {static_cast<int>(of_day / 3600), static_cast<int>(of_day / 60 % 60), static_cast<int>(of_day % 60),
                hundredths};
    }
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, hundredths};
}

long long steady_hundredths()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 100 + now.tv_nsec / 10'000'000;
}

const char* default_locale() { return "C"; }

const char* console_locale() { return nullptr; }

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

namespace {

const char* variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

const char* message_locale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = variable(name); *value) return value;
    return "";
}

const char* message_languages() { return variable("LANGUAGE"); }

bool write_message_to_console(int, std::string_view) { return false; }

// The C library's own words, by the environment's LC_MESSAGES, as UTF-8
// whatever the locale's codeset (its LC_CTYPE is C.UTF-8's): the program
// writes its messages in the locale's codeset itself.  A locale the machine
// does not have gives the English.
const char* error_text(int error)
{
    static const locale_t messages = [] {
        locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        locale_t both = utf8 ? newlocale(LC_MESSAGES_MASK, "", utf8) : nullptr;
        if (!both && utf8) freelocale(utf8);
        return both;
    }();
    return messages ? strerror_l(error, messages) : std::strerror(error);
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
