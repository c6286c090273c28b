// The two programs as the tests run them, with the script each is built
// from, and what the tests of more than one host share about them: how each
// way out of a conversation ends, and the seed of a conversation held on
// the real clock.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/script.hpp"

namespace tests {

struct Program {
    const char* name;
    const char* variable;  // the environment variable that may name another binary
    const engine::PersonaScript* script;
};
extern const Program chatbot;
extern const Program babybot;

// A conversation that ends one way, with the last bytes of the raw stream
// and the status it ends with.
struct WayOut {
    const Program* program;
    std::string input;  // CP932
    std::string ending;
    int status;
};
const std::vector<WayOut>& ways_out();

// The minute and second whose conversation of `p` for `cp932_input` is
// `output` (the raw stream, or the converted one), for a program that ran
// on the real clock from `started` to `ended` in a zone of UTC's time of
// day: a second it ran in, or the next.  A seed of another second, or none,
// is told as a failure of the test.
std::optional<std::pair<int, int>> seed_of(const Program& p, const std::string& cp932_input,
                                           const std::string& output, std::time_t started, std::time_t ended,
                                           bool raw);

}  // namespace tests
