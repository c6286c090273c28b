// chatbot.exe and babybot.exe, cross-compiled for Windows, run under Wine
// through pipes as a Windows user's script would run them.  Wine takes the
// host's clock and no fixed one, so each conversation's seed is found from
// its output: of the 3,600 minute-second products, the one whose engine
// conversation is byte for byte the program's, which must be the product of
// a second the program ran in: the one it started in, or the next.
//
// Then in Wine's console: tmux runs the programs in a pane with a UTF-8
// locale, where Wine gives them a real console.  Wine 8 draws every
// character in one cell and sends no change of size, so the echo of an
// edited line is not compared; what the lines held is, through the
// replies, against the native program's for the same keys in tmux.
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
#include "tmux.hpp"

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

// --- In Wine's console -----------------------------------------------------

// A step of a session: text typed, or keys sent by name; `prompt`: the
// prompts on the screen to wait for after it; `shown`: a text to wait for.
struct Step {
    std::string text;
    std::string keys;
    int prompts = 0;
    std::string shown = {};
};

struct Session {
    std::string screen;
    bool terminal_as_found;
    std::string rows = {};  // the screen as its rows show it, wrapped rows apart
};

// `command` run in a tmux pane of its own, the steps taken as the screen
// comes; the screen once the command has ended, and whether the terminal's
// settings are as they were before it.  Wine's console gives the terminal
// back as it closes, after the program has ended: its settings are waited
// for, up to 10 s, before they are compared.
Session in_tmux(const std::string& command, const std::vector<Step>& steps, int columns = 80)
{
    tests::Tmux t(columns, 40);
    const std::string before = t.path("before"), after = t.path("after");
    t.command("stty -g > " + before);
    t.command("echo begin; " + command + "; echo exit $?; for i in $(seq 100); do stty -g > " + after +
              ".new; cmp -s " + after + ".new " + before + " && break; sleep 0.1; done; mv " + after + ".new " + after);
    for (const Step& s : steps) {
        if (!s.text.empty()) t.type(s.text);
        if (!s.keys.empty()) t.keys(s.keys);
        if (s.prompts > 0 && !t.wait_for("]]", s.prompts)) break;
        if (!s.shown.empty() && !t.wait_for(s.shown, 1)) break;
    }
    t.wait_for_file(after);
    return {t.screen(true), tests::read_file(after) == tests::read_file(before) && !tests::read_file(after).empty(),
            t.screen(true, false)};
}

// What the persona said on the screen: the rows the command wrote, from
// the shell's "begin" to its "exit", but those of the prompts (the lines
// as echoed).
std::vector<std::string> said(const std::string& screen)
{
    std::vector<std::string> rows;
    std::size_t at = 0;
    for (std::size_t end; at < screen.size(); at = end + 1) {
        end = screen.find('\n', at);
        if (end == std::string::npos) end = screen.size();
        const std::string row = screen.substr(at, end - at);
        if (row == "begin") rows.clear();
        else if (row.rfind("exit ", 0) == 0) break;
        else if (!row.empty() && row.rfind("]]", 0) != 0) rows.push_back(row);
    }
    return rows;
}

std::string wine_command(const std::string& locale, const std::string& exe, const std::string& arguments)
{
    return "env WINEPREFIX=" + prefix + " WINEDEBUG=-all HOME=" + WINDOWS_PROGRAMS + " " + locale + " " +
           wine_path() + " " + exe + " " + arguments;
}

class WindowsConsole : public Windows {
protected:
    void SetUp() override
    {
        Windows::SetUp();
        if (!IsSkipped() && !tests::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    }
};

// The edits of the typing table, history and the quit handshake.  Home
// and End are sent as xterm sends them: Wine 8's console reads those, and
// not the "\e[1~" and "\e[4~" that tmux sends for the keys.
const std::string home = "\x1b[H", end = "\x1b[F";
std::vector<Step> edits()
{
    return {
        {"", "", 1},
        {"たろう", "Enter", 2},
        {"漢字", "BSpace BSpace", 0}, {"くそ", "Enter", 3},
        {"なで", "Left", 0}, {"ん", "", 0}, {end, "", 0}, {"？", "Enter", 4},
        {"んで", "", 0}, {home, "", 0}, {"な", "Enter", 5},
        {"", "Up", 0}, {"", "Enter", 6},
        {"q", "Enter", 7}, {"n", "Enter", 8},
        {"q", "Enter", 9}, {"y", "Enter", 0},
    };
}

TEST_F(WindowsConsole, TheEditsOfTheTypingTableGiveTheEnginesReplies)
{
    for (const char* persona : {"adult", "baby"}) {
        for (const char* locale : {"LC_ALL=C.UTF-8", "LANG=ja_JP.UTF-8"}) {
            const std::string arguments = std::string("--at 12:34:56 ") + persona;
            const Session wine = in_tmux(wine_command(locale, exe({"chatterbot", nullptr, nullptr}), arguments), edits());
            const Session native =
                in_tmux("env LC_ALL=C.UTF-8 " + tests::program_path("CHATTERBOT") + " " + arguments, edits());
            EXPECT_EQ(said(wine.screen), said(native.screen)) << persona << " " << locale << "\n" << wine.screen;
            EXPECT_GT(said(native.screen).size(), 8u) << native.screen;
            if (std::getenv("SHOW_SCREENS")) std::printf("%s\n%s\n", wine.screen.c_str(), native.screen.c_str());
            EXPECT_NE(wine.screen.find("exit 1"), std::string::npos) << wine.screen;
            EXPECT_TRUE(wine.terminal_as_found) << persona << " " << locale;
        }
    }
}

// A line longer than the console is wide, typed a key at a time, takes the
// rows it takes natively: each key's echo moves the cursor up to the
// line's first row and erases what follows it, which Wine's console keeps
// as text unless they are made with its own calls.
TEST_F(WindowsConsole, ALineWiderThanTheConsoleTakesTheRowsItTakesNatively)
{
    const std::string first_row = "]] " + std::string(97, 'a'), typed = first_row + "\n" + std::string(13, 'a');
    std::vector<Step> steps = {{"", "", 1}, {"たろう", "Enter", 2}};
    for (int i = 0; i < 110; ++i) steps.push_back({"a", ""});
    steps.push_back({"", "", 0, typed});
    steps.push_back({"", "BSpace Left Left", 0});
    steps.push_back({"b", "Enter", 3});
    steps.push_back({"q", "Enter", 4});
    steps.push_back({"y", "Enter", 0});
    const std::string arguments = "--at 12:34:56 adult";
    const Session wine =
        in_tmux(wine_command("LC_ALL=C.UTF-8", exe({"chatterbot", nullptr, nullptr}), arguments), steps, 100);
    const Session native =
        in_tmux("env LC_ALL=C.UTF-8 " + tests::program_path("CHATTERBOT") + " " + arguments, steps, 100);
    const std::string edited = first_row + "\n" + std::string(10, 'a') + "baa\n";
    EXPECT_NE(native.rows.find(edited), std::string::npos) << native.rows;
    auto from_begin = [](std::string rows) {
        rows.erase(rows.find_last_not_of('\n') + 1);
        return rows.substr(std::min(rows.find("\nbegin\n"), rows.size()));
    };
    EXPECT_EQ(from_begin(wine.rows), from_begin(native.rows)) << wine.rows;
    EXPECT_NE(wine.screen.find("exit 1"), std::string::npos) << wine.screen;
}

// chatbot.exe and babybot.exe themselves: the greeting as the native
// program writes it, and the quit handshake; Ctrl-C gives the console back.
TEST_F(WindowsConsole, TheGreetingIsTheNativeProgramsAndCtrlCGivesTheTerminalBack)
{
    const std::vector<Step> quit = {{"", "", 1}, {"たろう", "Enter", 2}, {"q", "Enter", 3}, {"y", "Enter", 0}};
    for (const Program* p : {&chatbot, &babybot}) {
        for (const char* locale : {"LC_ALL=C.UTF-8", "LANG=ja_JP.UTF-8"}) {
            const Session wine = in_tmux(wine_command(locale, exe(*p), ""), quit);
            const Session native = in_tmux("env LC_ALL=C.UTF-8 " + tests::program_path(p->variable), quit);
            const std::vector<std::string> w = said(wine.screen), n = said(native.screen);
            ASSERT_GE(w.size(), 2u) << wine.screen;
            EXPECT_EQ(w.front(), n.front()) << p->name << " " << locale;  // the greeting
            EXPECT_EQ(w.back(), n.back()) << p->name << " " << locale;    // the farewell
            EXPECT_NE(wine.screen.find("exit 1"), std::string::npos) << wine.screen;
            EXPECT_TRUE(wine.terminal_as_found) << p->name << " " << locale;
        }
    }
    // Ctrl-C ends it with the shell's next line on a row of its own, as on a
    // POSIX terminal, and the status a console program gives for Ctrl-C:
    // STATUS_CONTROL_C_EXIT, which Wine hands the shell as its low byte, 58.
    const Session stopped = in_tmux(wine_command("LC_ALL=C.UTF-8", exe(chatbot), ""),
                                    {{"", "", 1}, {"たろ", "", 0, "]] たろ"}, {"", "C-c", 0}});
    EXPECT_NE(stopped.screen.find("]] たろ\nexit 58"), std::string::npos) << stopped.screen;
    EXPECT_TRUE(stopped.terminal_as_found) << stopped.screen;
}

// chatterbot.exe tells its messages in the user's interface language,
// which Wine takes from LANG: in Japanese on the console and through a
// pipe alike, in English otherwise.
TEST_F(WindowsConsole, MessagesAreInTheUsersLanguage)
{
    const Program chatterbot{"chatterbot", "CHATTERBOT", nullptr};
    if (!exists(exe(chatterbot))) GTEST_SKIP() << "chatterbot.exe is not built";
    const Session japanese = in_tmux(wine_command("LANG=ja_JP.UTF-8", exe(chatterbot), "--bogus"), {});
    EXPECT_NE(japanese.screen.find("chatterbot: 不明なオプション '--bogus'"), std::string::npos) << japanese.screen;
    EXPECT_NE(japanese.screen.find("使い方: chatterbot"), std::string::npos) << japanese.screen;
    const Session english = in_tmux(wine_command("LANG=en_US.UTF-8", exe(chatterbot), "/no/such.persona"), {});
    EXPECT_NE(english.screen.find("chatterbot: /no/such.persona: No such file or directory"), std::string::npos)
        << english.screen;
    const std::string piped = tests::shell_output(wine_command("LANG=ja_JP.UTF-8", exe(chatterbot), "/no/such.persona") +
                                                  " 2>&1 >/dev/null");
    EXPECT_NE(piped.find("chatterbot: /no/such.persona: そのようなファイルやディレクトリはありません"), std::string::npos)
        << piped;
}

}  // namespace
