/*
 * Holds the data and the search that tests of more than one host share. Each Program ties an
 * executable's name to the persona script its conversations are computed from, and the table of
 * endings points at those objects, so a case carries its script with it. The seed search replays
 * that script through converse for one candidate time after another and compares the result with
 * the bytes a real run gave.
 */
#include "programs.hpp"

#include <gtest/gtest.h>

#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "run_program.hpp"

namespace tests {

const Program chatbot{"chatbot", "CHATBOT", &personas::adult::script};
const Program babybot{"babybot", "BABYBOT", &personas::baby::script};

const std::vector<WayOut>& ways_out()
{
    // Built at the first call and kept, so the returned reference stays valid for the rest of the
    // run.
    static const std::vector<WayOut> cases = {
        {&chatbot, "たろう\nまんこ\nもっと\n"_s, "\x1b[m\r\n\x07", 1},  // an exit word: the bell, and nothing after
        {&babybot, "たろう\nおまんこ\n"_s, "\x1b[m\r\n\x07", 1},
        {&chatbot, "たろう\nq\ny\n"_s, "\x1b[m (^^)/", 1},             // the farewell
        {&babybot, "たろう\nq\ny\n"_s, "\x1b[m (^^)/", 1},
        {&chatbot, "たろう\nQ\nn\n"_s, "\x1b[m\r\n]] \r\n", 0},        // no, then the end of input
        {&chatbot, "", "]] \r\n", 0},                                  // no name
        {&chatbot, "たろう"_s, "\x1b[m \r\n", 0},                      // a name without a line end
        {&babybot, "たろう\nq\n"_s, "\x1b[m\r\n]]\r\n", 0},            // no quit answer
        {&babybot, "たろう\nq"_s, "\x1b[m\r\n]]\r\n", 0},
        {&babybot, "たろう\r\nq\r\n"_s, "\x1b[m\r\n]]\r\n", 0},        // CR LF line ends
    };
    return cases;
}

std::optional<std::pair<int, int>> seed_of(const Program& p, const std::string& cp932_input,
                                           const std::string& output, std::time_t started, std::time_t ended,
                                           bool raw)
{
    auto gives = [&](int minute, int second) {
        const std::string want = converse(*p.script, cp932_input, minute, second).output;
        return (raw ? raw_stream(want) : converted_stream(want)) == output;
    };
    for (std::time_t t = started; t <= ended + 1; ++t) {
        std::tm utc{};
        gmtime_r(&t, &utc);
        if (gives(utc.tm_min, utc.tm_sec)) return std::pair{utc.tm_min, utc.tm_sec};
    }
    // Reached only when no second of the run fits, to make the failure more telling: a match here
    // still returns nullopt. The seed is minute times second, so one try covers equal products, as
    // 2x30 and 30x2, both 60. The largest index is 59 * 59 = 3481, inside the array.
    bool tried[60 * 60] = {};
    for (int minute = 0; minute < 60; ++minute)
        for (int second = 0; second < 60; ++second) {
            if (tried[minute * second]) continue;
            tried[minute * second] = true;
            if (gives(minute, second)) {
                ADD_FAILURE() << p.name << ": the bytes are those of seed " << minute << "x" << second
                              << ", not of a second the program ran in";
                return std::nullopt;
            }
        }
    ADD_FAILURE() << p.name << ": no seed of the 3,600 gives these bytes";
    return std::nullopt;
}

}  // namespace tests
