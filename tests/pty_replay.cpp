// Types keys into a real program through a pseudo-terminal in the state a
// shell leaves it (lines as typed, with echo), with the clock fixed by
// libfaketime, and writes every byte the program wrote; the browser test
// compares the page with it.  The terminal's output processing is off, so
// that the bytes are the program's own, as the page gets them.
//
// Usage: pty_replay PROGRAM LOCALE 'YYYY-MM-DD HH:MM:SS' [PROMPT [ARGUMENT...]] < KEYS > OUTPUT
// (each line is typed once PROMPT, "]]" unless given, has come).  Exits
// with the program's status.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "run_program.hpp"

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("usage: pty_replay PROGRAM LOCALE TIME [PROMPT [ARGUMENT...]] < KEYS\n", stderr);
        return 2;
    }
    tests::Launch l;
    l.program = argv[1];
    l.locale = argv[2];
    l.time = argv[3];
    for (int i = 5; i < argc; ++i) l.arguments.push_back(argv[i]);
    l.terminal = true;
    l.terminal_raw_output = false;
    l.terminal_output_processing = false;
    std::string keys((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    tests::Result run = tests::run_typed(l, keys, argc > 4 ? argv[4] : "]]");
    std::fwrite(run.output.data(), 1, run.output.size(), stdout);
    if (run.stalled) std::fputs("pty_replay: the program stalled\n", stderr);
    return run.status;
}
