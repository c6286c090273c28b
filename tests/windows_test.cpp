// chatbot.exe and babybot.exe, cross-compiled for Windows, run under Wine
// through pipes as a Windows user's script would run them.  Wine takes the
// host's clock and no fixed one, so each conversation's seed is found from
// its output: of the 3,600 minute-second products, the one whose engine
// conversation is byte for byte the program's, which must be the product of
// the second the program started in or of the next.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "cp932/literal.hpp"
#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "run_program.hpp"

namespace {

using tests::Launch;
using tests::Result;

struct Program {
    const char* name;
    const engine::PersonaScript* script;
};
const Program chatbot{"chatbot", &personas::adult::script};
const Program babybot{"babybot", &personas::baby::script};

bool exists(const std::string& path)
{
    struct stat s{};
    return stat(path.c_str(), &s) == 0;
}

const std::string prefix = std::string(WINDOWS_PROGRAMS) + "/wine-prefix";

class Windows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (std::string(WINE).empty() || !exists(WINE)) return;
        // The prefix made once, before anything is timed, and one Wine server
        // for all the tests, kept for a while after the last.
        const std::string wine = "WINEPREFIX=" + prefix + " WINEDEBUG=-all HOME=" + WINDOWS_PROGRAMS + " ";
        std::system((wine + "wineserver -p30 >/dev/null 2>&1; " + wine + "wineboot -i >/dev/null 2>&1").c_str());
    }

    void SetUp() override
    {
        if (std::string(WINE).empty() || !exists(WINE)) GTEST_SKIP() << "Wine is not installed (Debian's wine64)";
        if (!exists(exe(chatbot))) GTEST_SKIP() << "MinGW-w64 is not installed (Debian's g++-mingw-w64-x86-64-posix)";
    }

    static std::string exe(const Program& p) { return std::string(WINDOWS_PROGRAMS) + "/" + p.name + ".exe"; }

    // The program through pipes: what it wrote, its status, and the
    // wall-clock second it was started in.
    struct Run {
        Result result;
        std::time_t started;
    };
    static Run run(const Program& p, const std::string& input, const std::string& locale = "ja_JP.SJIS")
    {
        Launch l;
        l.program = WINE;
        l.arguments = {exe(p)};
        l.fixed_clock = false;
        l.locale = locale;
        l.environment = {"WINEPREFIX=" + prefix, "WINEDEBUG=-all", "HOME=" + std::string(WINDOWS_PROGRAMS)};
        l.errors_to = std::string(WINDOWS_PROGRAMS) + "/wine-errors";
        const std::time_t started = std::time(nullptr);
        return {tests::run_with_input(l, input), started};
    }

    // The seed whose conversation the program wrote, if any: its minute and
    // second, of the ones with the same product the first.
    static std::optional<std::pair<int, int>> seed_of(const Program& p, const std::string& cp932_input,
                                                      const std::string& output, bool raw)
    {
        bool tried[60 * 60] = {};
        for (int minute = 0; minute < 60; ++minute)
            for (int second = 0; second < 60; ++second) {
                if (tried[minute * second]) continue;
                tried[minute * second] = true;
                const std::string want = tests::converse(*p.script, cp932_input, minute, second).output;
                if ((raw ? tests::raw_stream(want) : tests::converted_stream(want)) == output)
                    return std::pair{minute, second};
            }
        return std::nullopt;
    }

    // The seed must be the product of the start's second or of the next.
    static void expect_seed_of_start(std::pair<int, int> seed, std::time_t started, const char* what)
    {
        bool either = false;
        for (std::time_t t : {started, started + 1}) {
            std::tm utc{};
            gmtime_r(&t, &utc);
            either |= utc.tm_min * utc.tm_sec == seed.first * seed.second;
        }
        EXPECT_TRUE(either) << what << ": seed " << seed.first << "x" << seed.second << " is not the start's";
    }
};

TEST_F(Windows, RandomConversationsAreTheEnginesByteForByte)
{
    for (const Program* p : {&chatbot, &babybot}) {
        for (unsigned n = 1; n <= 3; ++n) {
            const std::string input = tests::random_conversation(n * 7919, 120);
            Run r = run(*p, input);
            ASSERT_GT(r.result.output.size(), 100u) << p->name;
            const auto seed = seed_of(*p, input, r.result.output, true);
            ASSERT_TRUE(seed) << p->name << ": no seed gives these bytes";
            expect_seed_of_start(*seed, r.started, p->name);
            EXPECT_EQ(r.result.status, tests::converse(*p->script, input, seed->first, seed->second).status);
        }
    }
}

TEST_F(Windows, EachWayOutEndsWithItsBytesAndStatus)
{
    struct Case {
        const Program* program;
        std::string input;
        std::string ending;
        int status;
    };
    const Case cases[] = {
        {&chatbot, "たろう\nまんこ\nもっと\n"_s, "\x1b[m\r\n\x07", 1},
        {&babybot, "たろう\nおまんこ\n"_s, "\x1b[m\r\n\x07", 1},
        {&chatbot, "たろう\nq\ny\n"_s, "\x1b[m (^^)/", 1},
        {&babybot, "たろう\nq\ny\n"_s, "\x1b[m (^^)/", 1},
        {&chatbot, "たろう\nQ\nn\n"_s, "\x1b[m\r\n]] \r\n", 0},
        {&chatbot, "", "]] \r\n", 0},
        {&babybot, "たろう\r\nq\r\n"_s, "\x1b[m\r\n]]\r\n", 0},
    };
    for (const Case& c : cases) {
        Result r = run(*c.program, c.input).result;
        ASSERT_GE(r.output.size(), c.ending.size()) << c.program->name;
        EXPECT_EQ(r.output.substr(r.output.size() - c.ending.size()), c.ending) << c.program->name << " " << c.input;
        EXPECT_EQ(r.status, c.status) << c.program->name << " " << c.input;
    }
}

TEST_F(Windows, AMebibyteLineIsOneTurn)
{
    const std::string input = "たろう\n"_s + std::string(1 << 20, 'x') + "\nq\ny\n";
    Run r = run(chatbot, input);
    EXPECT_EQ(r.result.status, 1);
    const auto seed = seed_of(chatbot, input, r.result.output, true);
    ASSERT_TRUE(seed);
    expect_seed_of_start(*seed, r.started, "a long line");
}

TEST_F(Windows, Utf8InAndOutWithAUtf8Locale)
{
    const std::string cp932 = tests::random_conversation(11, 100);
    for (const Program* p : {&chatbot, &babybot}) {
        Run r = run(*p, tests::recode(cp932, "CP932", "UTF-8"), "ja_JP.UTF-8");
        EXPECT_NE(r.result.output.find("\xe3\x81"), std::string::npos) << p->name << ": no UTF-8 hiragana";
        const auto seed = seed_of(*p, cp932, r.result.output, false);
        ASSERT_TRUE(seed) << p->name;
        expect_seed_of_start(*seed, r.started, p->name);
    }
}

}  // namespace
