// A real terminal for the tests: a tmux server of the test's own, with one
// window running an interactive bash, driven with send-keys and read with
// capture-pane.
#pragma once

#include <string>

namespace tests {

class Tmux {
public:
    // A window `columns` wide running bash, its prompt "$ ".
    explicit Tmux(int columns = 80, int rows = 25);
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    static bool available();

    // Key names and text as send-keys takes them ("Enter", "C-c", "BSpace").
    void keys(const std::string& names);
    // Text typed as it is.
    void type(const std::string& text);
    // The window made `columns` wide.
    void resize(int columns);
    // A command typed at the shell's prompt, and Enter.
    void command(const std::string& line);

    // The screen, rows as lines, wrapped rows joined unless `joined` is
    // false; from the start of the history with `history`.
    std::string screen(bool history = false, bool joined = true);
    // The cursor, column and row.
    std::pair<int, int> cursor();
    // What tmux tells of the window, as display-message formats it ("#{cursor_flag}").
    std::string display(const std::string& format);
    // Waits for `text` on the screen or in the history, `times` times
    // over, its rows joined or as they show.
    bool wait_for(const std::string& text, int times = 1);
    // Waits for a file to hold `text` (or anything at all).
    bool wait_for_file(const std::string& path, const std::string& text = "");
    // A scratch file path of this test.
    std::string path(const std::string& name) const;

private:
    std::string tmux_;
    std::string scratch_;
};

// The environment a program needs to run as the tests run it: the clock
// fixed by libfaketime at 2026-12-20 12:MM:SS UTC, and the locale.
std::string program_environment(int minute, int second, const std::string& locale);

// The whole output of a command.
std::string shell_output(const std::string& command);

std::string read_file(const std::string& path);

}  // namespace tests
