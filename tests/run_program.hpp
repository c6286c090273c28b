// Runs a real program as a user would: through pipes or a pseudo-terminal,
// with the clock fixed by libfaketime, and collects every byte it writes.
#pragma once

#include <string>
#include <vector>

namespace tests {

struct Launch {
    std::string program;                 // path of the binary
    std::vector<std::string> arguments;  // after the program's name
    bool fixed_clock = true;             // libfaketime at `time`; a client such as ssh runs on the real clock
    std::string enter = "\n";            // what ends a line that run_line_by_line types
    std::string locale = "ja_JP.SJIS";   // LC_ALL
    std::string time = "2026-12-20 12:00:00";
    std::vector<std::string> environment;  // more KEY=VALUE entries
    std::string preload;                 // a library preloaded besides libfaketime
    std::string errors_to;               // a file for standard error, else the test's own
    bool terminal = false;               // a pseudo-terminal instead of pipes
    bool terminal_raw_output = true;     // on the terminal: no echo, no output processing
    bool terminal_output_processing = true;  // with echo: LF to CR LF, as a shell leaves it
};

struct Result {
    std::string output;
    int status = -1;        // exit status, or -1 when killed
    bool stalled = false;   // a prompt did not arrive in time
};

// All of `input` at once, then end of input.
Result run_with_input(const Launch& launch, const std::string& input);

// Each line written only once `prompt` has arrived after the previous one;
// then end of input.
Result run_line_by_line(const Launch& launch, const std::vector<std::string>& lines, const std::string& prompt);

// Once `prompt` has arrived, every key of `keys` at once, as typed ahead;
// then the program's end.
Result run_typed(const Launch& launch, const std::string& keys, const std::string& prompt);

// A real telnet client on 127.0.0.1:port in a terminal of its own, as a
// user runs it for the programs: 8-bit clean, no escape character, Enter as
// a terminal sends it, and what the daemon sent shown as it sent it.
Launch telnet_client(int port);

// The path of libfaketime, or "" when it is not installed.
std::string faketime_library();

// The binary the tests run: the environment's CHATBOT, BABYBOT or CHATTERBOT
// (the program's name in capitals), else the one built here.
std::string program_path(const char* variable);

// What the programs write for the engine's CP932 output: in the raw mode
// every LF as CR LF; in the converted mode UTF-8, LF as it is, the clear
// also homing the cursor, and with no_colour the colours dropped.
std::string raw_stream(const std::string& cp932);
std::string converted_stream(const std::string& cp932, bool no_colour = false);
std::string recode(const std::string& s, const char* from, const char* to);

}  // namespace tests
