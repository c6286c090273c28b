// Whole conversations in-process, on the in-memory host chatterbot --test
// holds transcripts with (engine/memory_host.hpp).
#pragma once

#include <string>
#include <string_view>

#include "engine/conversation.hpp"
#include "engine/memory_host.hpp"
#include "cp932/literal.hpp"

namespace tests {

// Input a few bytes at a time, so that lines and characters are cut
// between reads; the clock at 12:minute:second.
class FakeHost final : public engine::MemoryHost {
public:
    FakeHost(std::string input, int minute, int second) : MemoryHost(std::move(input), 12, minute, second, 7) {}
};

struct Outcome {
    std::string output;
    int status;
};

// One whole conversation of `script` started at hh:minute:second.
Outcome converse(const engine::PersonaScript& script, std::string input, int minute = 0, int second = 0);

// A clock time and a turn (2 or later; turn 1 is the rest of the name line)
// whose draw is `draw`, found by search over every minute and second.
// A long conversation in CP932: the name, then `lines` lines drawn from
// ones that reach rules of both personas, idle remarks, the quit question
// answered "n", overlong lines and empty ones.
std::string random_conversation(unsigned seed, int lines);

struct DrawAt {
    int minute;
    int second;
    int turn;
};
DrawAt find_draw(double scale, int draw);

// The reply to `line` with `draw`, through a whole conversation with the
// name `name`: the bytes between the prompt before it and the one after it
// (or the end of output, for the ways out).
std::string reply_to(const engine::PersonaScript& script, std::string_view line, int draw,
                     std::string_view name = "たろう"_sj);

}  // namespace tests

namespace tests {

// A reply as the engine writes it in the standard shape: colour, body, reset, LF.
inline std::string coloured(const char* sequence, std::string_view body) { return sequence + std::string(body) + "\x1b[m\n"; }
inline std::string red(std::string_view body) { return coloured("\x1b[31m", body); }
inline std::string green(std::string_view body) { return coloured("\x1b[32m", body); }
inline std::string yellow(std::string_view body) { return coloured("\x1b[33m", body); }
inline std::string blue(std::string_view body) { return coloured("\x1b[34m", body); }
inline std::string magenta(std::string_view body) { return coloured("\x1b[35m", body); }
inline std::string cyan(std::string_view body) { return coloured("\x1b[36m", body); }

// One line typed, the draw of its turn, and the reply it gets.
struct ReplyCase {
    std::string line;
    int draw;
    std::string reply;
};

}  // namespace tests

// "たろう"_s: the CP932 bytes of a text, as a string the tests can add to.
template <cp932::Utf8 S>
std::string operator""_s()
{
    return std::string(cp932::Encoded<S>::bytes.data(), cp932::Encoded<S>::bytes.size());
}
