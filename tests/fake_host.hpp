// An in-memory host for whole conversations in-process: input from a string,
// output into a string, a fixed clock.  The bell and the screen clear are
// written as the console writes them.
#pragma once

#include <string>
#include <string_view>

#include "engine/conversation.hpp"
#include "personas/cp932_literal.hpp"

namespace tests {

class FakeHost final : public engine::Host {
public:
    FakeHost(std::string input, int minute, int second) : input_(std::move(input)), minute_(minute), second_(second) {}

    int peek_byte() override;
    int read_byte() override;
    void write_text(std::string_view text) override { output += text; }
    void get_time(int& hour, int& minute, int& second) override;
    void ring_bell() override { output += '\x07'; }
    void clear_screen() override { output += "\x1b[2J"; }

    std::string output;
    std::size_t bytes_read() const { return position_; }

private:
    std::string input_;
    std::size_t position_ = 0;
    int minute_;
    int second_;
};

struct Outcome {
    std::string output;
    int status;
};

// One whole conversation of `script` started at hh:minute:second.
Outcome converse(const engine::PersonaScript& script, std::string input, int minute = 0, int second = 0);

// A clock time and a turn (2 or later; turn 1 is the rest of the name line)
// whose draw is `draw`, found by search over every minute and second.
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

// "たろう"_s: the CP932 bytes of a text, as a string the tests can add to.
template <cp932::Utf8 S>
std::string operator""_s()
{
    return std::string(cp932::Encoded<S>::bytes.data(), cp932::Encoded<S>::bytes.size());
}
