#include "run_program.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <glob.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tests {

namespace {

using Clock = std::chrono::steady_clock;
// Long enough for a sanitized program to start on a processor that bounded
// busy loops share (the remote tests under load): a wait ends as soon as
// its prompt comes, so a passing test is never slower for it.
constexpr auto prompt_timeout = std::chrono::seconds(30);
constexpr auto run_timeout = std::chrono::seconds(60);

struct Child {
    pid_t pid = -1;
    int to_child = -1;    // its standard input (or the terminal)
    int from_child = -1;  // its standard output (or the terminal)
};

std::vector<std::string> child_environment(const Launch& l)
{
    // The launch's own entries first: the first of a name is the one read.
    std::vector<std::string> env = l.environment;
    // The messages in English, unless the launch asks for another language.
    env.insert(env.end(), {"PATH=/usr/bin:/bin", "TZ=UTC", "LC_ALL=" + l.locale, "LANGUAGE=en"});
    if (l.fixed_clock) {
        env.push_back("FAKETIME=" + l.time);
        env.push_back("LD_PRELOAD=" + (l.preload.empty() ? "" : l.preload + ":") + faketime_library());
    } else if (!l.preload.empty()) {
        env.push_back("LD_PRELOAD=" + l.preload);
    }
    // A sanitized build's runtime options reach the program too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    return env;
}

// What the child is given, made before the fork: a process with threads
// may fork while one of them holds the allocator's lock, and the child,
// which has only the forking thread, would wait for it for ever.
struct Exec {
    explicit Exec(const Launch& l) : launch(l), environment(child_environment(l))
    {
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        argv.push_back(const_cast<char*>(l.program.c_str()));
        for (const std::string& a : l.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
    }
    const Launch& launch;
    std::vector<std::string> environment;
    std::vector<char*> envp, argv;
};

// In the child: only calls that are safe after a fork.
[[noreturn]] void exec_child(const Exec& e)
{
    if (!e.launch.errors_to.empty()) {
        int errors = open(e.launch.errors_to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors >= 0) dup2(errors, 2), close(errors);
    }
    execve(e.launch.program.c_str(), e.argv.data(), e.envp.data());
    _exit(127);
}

Child start(const Launch& l)
{
    const Exec e(l);
    Child c;
    if (l.terminal) {
        int master;
        termios settings{};
        cfmakeraw(&settings);
        if (!l.terminal_raw_output) {
            // A terminal as a shell leaves it: canonical input, echo, LF to CR LF.
            settings.c_iflag = ICRNL | IXON;
            settings.c_oflag = l.terminal_output_processing ? OPOST | ONLCR : 0;
            settings.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
            settings.c_cflag = CS8 | CREAD;
        } else {
            settings.c_lflag |= ICANON;  // lines as typed, without echo
        }
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VEOF] = 4;
        winsize size{25, 80, 0, 0};
        c.pid = forkpty(&master, nullptr, &settings, &size);
        if (c.pid == 0) exec_child(e);
        c.to_child = c.from_child = master;
        return c;
    }
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        exec_child(e);
    }
    close(in[0]);
    close(out[1]);
    c.to_child = in[1];
    c.from_child = out[0];
    return c;
}

// Reads what the child writes for up to `ms`; false at its end of output.
bool read_some(Child& c, std::string& into, int ms)
{
    pollfd p{c.from_child, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buffer[65536];
    ssize_t n = read(c.from_child, buffer, sizeof buffer);
    if (n <= 0) return false;  // EOF, or EIO once the terminal's child has gone
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

void send(Child& c, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(c.to_child, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void end_input(const Launch& l, Child& c)
{
    if (l.terminal)
        send(c, "\x04");  // the terminal's end-of-file character
    else
        close(c.to_child);
}

// Reads to the end of the child's output, then waits for it.
Result finish(const Launch& l, Child& c, Result run)
{
    auto deadline = Clock::now() + run_timeout;
    while (Clock::now() < deadline && read_some(c, run.output, 100)) {
    }
    if (Clock::now() >= deadline) {
        kill(c.pid, SIGKILL);
        run.stalled = true;
    }
    int status = 0;
    waitpid(c.pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(c.from_child);
    if (!l.terminal && c.to_child >= 0) close(c.to_child);
    return run;
}

}  // namespace

std::string faketime_library()
{
    glob_t g{};
    std::string path;
    if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &g) == 0 && g.gl_pathc > 0) path = g.gl_pathv[0];
    globfree(&g);
    if (path.empty() && access("/usr/lib/faketime/libfaketime.so.1", R_OK) == 0)
        path = "/usr/lib/faketime/libfaketime.so.1";
    return path;
}

std::string program_path(const char* variable)
{
    if (const char* p = std::getenv(variable); p && *p) return p;
    std::string name = variable;  // the program's name, in capitals
    for (char& c : name) c = static_cast<char>(c - 'A' + 'a');
    return std::string(PROGRAMS_DIR) + "/" + name;
}

Result run_with_input(const Launch& l, const std::string& input)
{
    signal(SIGPIPE, SIG_IGN);
    Child c = start(l);
    Result run;
    if (l.terminal) {
        // A terminal takes what is typed as it comes.
        send(c, input);
        end_input(l, c);
        return finish(l, c, run);
    }
    // Feed and read at once, so that neither pipe fills.
    std::size_t done = 0;
    fcntl(c.to_child, F_SETFL, O_NONBLOCK);
    auto deadline = Clock::now() + run_timeout;
    while (done < input.size() && Clock::now() < deadline) {
        ssize_t n = write(c.to_child, input.data() + done, input.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        if (!read_some(c, run.output, n > 0 ? 0 : 10)) break;
    }
    end_input(l, c);
    c.to_child = -1;
    return finish(l, c, run);
}

Result run_typed(const Launch& l, const std::string& keys, const std::string& prompt)
{
    signal(SIGPIPE, SIG_IGN);
    Child c = start(l);
    Result run;
    auto deadline = Clock::now() + prompt_timeout;
    while (run.output.find(prompt) == std::string::npos && Clock::now() < deadline && read_some(c, run.output, 50)) {
    }
    run.stalled = run.output.find(prompt) == std::string::npos;
    send(c, keys);
    return finish(l, c, run);
}

Result run_line_by_line(const Launch& l, const std::vector<std::string>& lines, const std::string& prompt)
{
    signal(SIGPIPE, SIG_IGN);
    Child c = start(l);
    Result run;
    std::size_t seen = 0;  // prompts are looked for after this point
    auto wait_for_prompt = [&] {
        auto deadline = Clock::now() + prompt_timeout;
        for (;;) {
            std::size_t at = run.output.find(prompt, seen);
            if (at != std::string::npos) {
                seen = at + prompt.size();
                return true;
            }
            if (Clock::now() >= deadline || !read_some(c, run.output, 20)) return false;
        }
    };
    for (const auto& line : lines) {
        if (!wait_for_prompt()) {
            run.stalled = true;
            break;
        }
        send(c, line + l.enter);
    }
    if (!run.stalled) {
        end_input(l, c);
        if (!l.terminal) c.to_child = -1;
        return finish(l, c, run);
    }
    kill(c.pid, SIGKILL);
    return finish(l, c, run);
}

// The raw stream: every LF as CR LF.
std::string raw_stream(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string recode(const std::string& s, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    std::string out(s.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(s.data());
    char* o = out.data();
    std::size_t inleft = s.size(), outleft = out.size();
    iconv(cd, &in, &inleft, &o, &outleft);
    iconv_close(cd);
    out.resize(out.size() - outleft);
    return out;
}

// The converted stream: UTF-8 text, LF as it is, the clear also homing the cursor.
std::string converted_stream(const std::string& cp932, bool no_colour)
{
    std::string s = recode(cp932, "CP932", "UTF-8");
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 4, "\x1b[2J") == 0) {
            out += "\x1b[2J\x1b[H";
            i += 3;
        } else if (no_colour && s.compare(i, 3, "\x1b[m") == 0) {
            i += 2;
        } else if (no_colour && s.compare(i, 3, "\x1b[3") == 0 && i + 4 < s.size() && s[i + 4] == 'm') {
            i += 4;
        } else {
            out += s[i];
        }
    }
    return out;
}

Launch telnet_client(int port)
{
    Launch l;
    l.program = "/usr/bin/telnet";
    l.arguments = {"-E", "-8", "127.0.0.1", std::to_string(port)};
    l.fixed_clock = false;
    l.locale = "C.UTF-8";
    l.terminal = true;
    l.terminal_raw_output = false;
    l.terminal_output_processing = false;
    l.enter = "\r";
    return l;
}

}  // namespace tests
