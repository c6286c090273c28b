/*
 * Drives a private tmux server through shell commands: the constructor starts it, and the calls
 * that act on the window put their subcommand after the same stored prefix, which names that
 * server. Keys go in with send-keys, and the pane comes back as text through shell_output. Sending
 * a key does not wait for the program to act on it, so a test follows its keys with wait_for or
 * wait_for_file, which poll until the text is there or the time is up.
 */
#include "tmux.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "run_program.hpp"

namespace tests {

namespace {

// Within single quotes the shell takes all but the quote itself literally, so a quote closes the
// string, adds an escaped one and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Together with the process id it gives each Tmux of this process a server name of its own.
int counter = 0;

}  // namespace

// Takes standard output alone and drops the exit status; a command that cannot be started gives
// the same empty string as one that prints nothing.
std::string shell_output(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Tmux::available() { return !shell_output("command -v tmux").empty(); }

Tmux::Tmux(int columns, int rows)
{
    const std::string name = "chatterbots-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    tmux_ = "tmux -L " + name + " -f /dev/null ";
    char scratch[] = "/tmp/chatterbots-tmux-XXXXXX";
    scratch_ = mkdtemp(scratch) ? scratch : "/tmp";
    // The emptied environment and the skipped startup files give a known prompt, the "$" waited
    // for below.
    shell_output(tmux_ + "new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                 " \"env -i PATH=/usr/bin:/bin HOME=" + scratch_ + " TERM=tmux-256color HISTFILE=/dev/null PS1='$ ' bash --norc --noprofile -i\"");
    shell_output(tmux_ + "set-option -g history-limit 5000");
    wait_for("$");
}

Tmux::~Tmux()
{
    shell_output(tmux_ + "kill-server 2>/dev/null");
    shell_output("rm -rf " + quoted(scratch_));
}

// Left unquoted so that the shell splits the names: "Home Right" is two keys.
void Tmux::keys(const std::string& names) { shell_output(tmux_ + "send-keys " + names); }

// With -l, "Enter" is typed as five letters and not pressed as a key.
void Tmux::type(const std::string& text) { shell_output(tmux_ + "send-keys -l " + quoted(text)); }

void Tmux::resize(int columns) { shell_output(tmux_ + "resize-window -x " + std::to_string(columns)); }

void Tmux::command(const std::string& line)
{
    type(line);
    keys("Enter");
}

std::string Tmux::screen(bool history, bool joined)
{
    // Joined rows keep their blanks: they go, as on a plain capture.
    std::string rows = shell_output(tmux_ + "capture-pane -p" + (joined ? " -J" : "") + (history ? " -S -" : "")), out;
    for (std::size_t at = 0; at < rows.size();) {
        std::size_t end = rows.find('\n', at);
        if (end == std::string::npos) end = rows.size();
        std::string row = rows.substr(at, end - at);
        // On a row of blanks the search gives npos, and npos + 1 is 0, so the whole row goes.
        row.erase(row.find_last_not_of(' ') + 1);
        out += row;
        if (end < rows.size()) out += '\n';
        at = end + 1;
    }
    return out;
}

std::pair<int, int> Tmux::cursor()
{
    // Both stay -1 if tmux's answer holds no numbers.
    int x = -1, y = -1;
    std::sscanf(shell_output(tmux_ + "display-message -p '#{cursor_x} #{cursor_y}'").c_str(), "%d %d", &x, &y);
    return {x, y};
}

std::string Tmux::display(const std::string& format)
{
    std::string out = shell_output(tmux_ + "display-message -p " + quoted(format));
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

namespace {

// Long enough for a loaded machine to start Wine and a program in its
// console: what is waited for is waited for by the clock, not by a number
// of looks that slower looks would stretch or cut short.
constexpr auto patience = std::chrono::seconds(60);

}  // namespace

bool Tmux::wait_for(const std::string& text, int times)
{
    for (const auto until = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < until;) {
        // On the rows as they are joined or as they show, whichever has it.
        for (bool joined : {true, false}) {
            const std::string s = screen(true, joined);
            int found = 0;
            // Matches do not overlap, and text already in the history counts again on each look.
            for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size())) ++found;
            if (found >= times) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool Tmux::wait_for_file(const std::string& file, const std::string& text)
{
    for (const auto until = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < until;) {
        std::string s = read_file(file);
        // A file still missing or not yet written reads as empty and is waited for further.
        if (!s.empty() && s.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string Tmux::path(const std::string& name) const { return scratch_ + "/" + name; }

// Gives assignments to put before a command; minute 34 and second 56 set the clock to 12:34:56.
std::string program_environment(int minute, int second, const std::string& locale)
{
    char time[32];
    std::snprintf(time, sizeof time, "2026-12-20 12:%02d:%02d", minute, second);
    std::string env = "TZ=UTC LC_ALL=" + locale + " FAKETIME='" + time + "' LD_PRELOAD=" + faketime_library();
    // A sanitized build's runtime options reach the program too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) env += std::string(" ") + name + "=" + quoted(value);
    return env;
}

}  // namespace tests
