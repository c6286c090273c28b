// chatbot.exe and babybot.exe, cross-compiled for Windows, run under Wine
// through pipes as a Windows user's script would run them.  Wine takes the
// host's clock and no fixed one, so each conversation's seed is found from
// its output: of the 3,600 minute-second products, the one whose engine
// conversation is byte for byte the program's, which must be the product of
// a second the program ran in: the one it started in, or the next.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "cp932/literal.hpp"
#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "programs.hpp"
#include "run_program.hpp"

namespace {

using tests::Launch;
using tests::Result;

using tests::babybot;
using tests::chatbot;
using tests::Program;

bool exists(const std::string& path)
{
    struct stat s{};
    return stat(path.c_str(), &s) == 0;
}

const std::string prefix = std::string(WINDOWS_PROGRAMS) + "/wine-prefix";

// Wine as it is installed when the tests run, found on PATH, or "".
const std::string& wine_path()
{
    static const std::string path = [] {
        std::string found;
        if (std::FILE* p = popen("command -v wine 2>/dev/null", "r")) {
            char line[4096];
            if (std::fgets(line, sizeof line, p)) found = line;
            pclose(p);
        }
        while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) found.pop_back();
        return found;
    }();
    return path;
}

class Windows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (wine_path().empty()) return;
        // The prefix made once, before anything is timed, and one Wine server
        // for all the tests, kept for a while after the last.
        const std::string wine = "WINEPREFIX=" + prefix + " WINEDEBUG=-all HOME=" + WINDOWS_PROGRAMS + " ";
        std::system((wine + "wineserver -p30 >/dev/null 2>&1; " + wine + "wineboot -i >/dev/null 2>&1").c_str());
        // A new prefix goes on settling after wineboot returns, and a
        // program started then can end without a byte: one run first.
        std::system((wine + wine_path() + " " + exe(chatbot) + " </dev/null >/dev/null 2>&1").c_str());
    }

    void SetUp() override
    {
        if (wine_path().empty()) GTEST_SKIP() << "Wine is not installed (Debian's wine64)";
        if (!exists(exe(chatbot))) GTEST_SKIP() << "MinGW-w64 is not installed (Debian's g++-mingw-w64-x86-64-posix)";
    }

    static std::string exe(const Program& p) { return std::string(WINDOWS_PROGRAMS) + "/" + p.name + ".exe"; }

    // The program through pipes: what it wrote, its status, and the
    // wall-clock seconds it started and ended in.
    struct Run {
        Result result;
        std::time_t started;
        std::time_t ended;
    };
    static Run run(const Program& p, const std::string& input, const std::string& locale = "ja_JP.SJIS",
                   std::vector<std::string> arguments = {})
    {
        Launch l;
        l.program = wine_path();
        l.arguments = {exe(p)};
        l.arguments.insert(l.arguments.end(), arguments.begin(), arguments.end());
        l.fixed_clock = false;
        l.locale = locale;
        l.environment = {"WINEPREFIX=" + prefix, "WINEDEBUG=-all", "HOME=" + std::string(WINDOWS_PROGRAMS)};
        l.errors_to = std::string(WINDOWS_PROGRAMS) + "/wine-errors";
        const std::time_t started = std::time(nullptr);
        Result result = tests::run_with_input(l, input);
        return {result, started, std::time(nullptr)};
    }

    static std::optional<std::pair<int, int>> seed_of(const Program& p, const std::string& cp932_input, const Run& r,
                                                      bool raw)
    {
        return tests::seed_of(p, cp932_input, r.result.output, r.started, r.ended, raw);
    }
};

TEST_F(Windows, RandomConversationsAreTheEnginesByteForByte)
{
    for (const Program* p : {&chatbot, &babybot}) {
        for (unsigned n = 1; n <= 3; ++n) {
            const std::string input = tests::random_conversation(n * 7919, 120);
            Run r = run(*p, input);
            ASSERT_GT(r.result.output.size(), 100u) << p->name;
            const auto seed = seed_of(*p, input, r, true);
            ASSERT_TRUE(seed);
            EXPECT_EQ(r.result.status, tests::converse(*p->script, input, seed->first, seed->second).status);
        }
    }
}

TEST_F(Windows, EachWayOutEndsWithItsBytesAndStatus)
{
    for (const tests::WayOut& c : tests::ways_out()) {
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
    EXPECT_TRUE(seed_of(chatbot, input, r, true));
}

TEST_F(Windows, Utf8InAndOutWithAUtf8Locale)
{
    const std::string cp932 = tests::random_conversation(11, 100);
    for (const Program* p : {&chatbot, &babybot}) {
        Run r = run(*p, tests::recode(cp932, "CP932", "UTF-8"), "ja_JP.UTF-8");
        EXPECT_NE(r.result.output.find("\xe3\x81"), std::string::npos) << p->name << ": no UTF-8 hiragana";
        EXPECT_TRUE(seed_of(*p, cp932, r, false));
    }
}

TEST_F(Windows, ChatterbotWithTheBabysDumpTalksAsBabybotDoes)
{
    const Program chatterbot{"chatterbot", "CHATTERBOT", &personas::baby::script};
    if (!exists(exe(chatterbot))) GTEST_SKIP() << "chatterbot.exe is not built";
    Run dump = run(chatterbot, "", "ja_JP.SJIS", {"--dump", "baby"});
    ASSERT_EQ(dump.result.status, 0);
    const std::string file = std::string(WINDOWS_PROGRAMS) + "/baby.persona";
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(dump.result.output.data(), 1, dump.result.output.size(), f);
        std::fclose(f);
    }
    const std::string input = tests::random_conversation(5, 150);
    Run r = run(chatterbot, input, "ja_JP.SJIS", {file});
    EXPECT_TRUE(seed_of(babybot, input, r, true));
}

}  // namespace
