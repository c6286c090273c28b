// Typing as a user types: the real programs in a real terminal (tmux) and a
// pseudo-terminal, in the state a shell leaves them (lines as typed, with
// echo), keys sent one by one.  The screen must show the line the bot gets,
// and the bot must answer that line; the terminal's settings must be as
// they were whichever way the program ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "cp932/literal.hpp"
#include "run_program.hpp"
#include "tmux.hpp"

namespace {

using tests::Tmux;

constexpr int minute = 34, second = 56;

// The screen text of a CP932 reply: UTF-8, escape sequences gone, CR LF as LF.
std::string shown(const std::string& cp932)
{
    std::string utf8 = tests::recode(cp932, "CP932", "UTF-8"), s;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\x1b') {
            i += 2;
            while (i < utf8.size() && !(utf8[i] >= 0x40 && utf8[i] <= 0x7e)) ++i;
        } else if (utf8[i] != '\r') {
            s += utf8[i];
        }
    }
    return s;
}

std::string trimmed(const std::string& text)
{
    std::string out, row;
    for (char c : text + "\n") {
        if (c != '\n') {
            row += c;
            continue;
        }
        row.erase(row.find_last_not_of(' ') + 1);
        out += row + "\n";
        row.clear();
    }
    out.pop_back();
    return out;
}

// What the screen shows for a conversation of `lines` (CP932): the
// engine's output with each line echoed after the prompt it answers, and
// each row's trailing blanks gone, as capture-pane gives them.
std::string transcript(const std::vector<std::string>& lines)
{
    std::string input;
    std::string out = tests::converse(personas::adult::script, input, minute, second).output;
    std::size_t at = out.size() - 1;  // before the line end that the end of input adds
    std::string echoed = out.substr(0, at);
    for (const std::string& line : lines) {
        input += line + "\n";
        tests::Outcome o = tests::converse(personas::adult::script, input, minute, second);
        std::size_t end = o.status == 0 ? o.output.size() - 1 : o.output.size();
        echoed += line + "\n" + o.output.substr(at, end - at);
        at = end;
    }
    return trimmed(shown(echoed));
}

std::string chatbot_command(const std::string& locale = "C.UTF-8")
{
    return "env " + tests::program_environment(minute, second, locale) + " " + tests::program_path("CHATBOT");
}

class Typing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
        if (tests::faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
    }

    // chatbot started from the shell, its name given.
    static void start(Tmux& t)
    {
        t.command(chatbot_command() + "; echo status $?");
        ASSERT_TRUE(t.wait_for("]]"));
        t.type("たろう");
        t.keys("Enter");
        ASSERT_TRUE(t.wait_for("ふーんたろう"));
    }

    // "q", "y": the farewell; then the screen from the greeting on must be
    // the conversation of `lines` as they were typed.
    static void finish(Tmux& t, const std::vector<std::string>& lines)
    {
        t.type("q");
        t.keys("Enter");
        t.type("y");
        t.keys("Enter");
        ASSERT_TRUE(t.wait_for("status 1"));
        std::vector<std::string> all = {"たろう"_s};
        all.insert(all.end(), lines.begin(), lines.end());
        all.push_back("q");
        all.push_back("y");
        std::string screen = t.screen(true);
        std::size_t start = screen.find("★");
        ASSERT_NE(start, std::string::npos) << screen;
        // The farewell leaves the cursor in its row: the program ends the row,
        // and the shell's line starts a row of its own.
        EXPECT_EQ(screen.substr(start, screen.find("status 1") - start), transcript(all) + "\n");
    }
};

TEST_F(Typing, EditsInTmuxAreWhatTheBotGets)
{
    Tmux t;
    start(t);

    // Backspace over a double-byte character: nothing stale, the cursor after the line.
    t.type("すきだあ");
    t.keys("BSpace");
    t.type("よ");
    ASSERT_TRUE(t.wait_for("]] すきだよ\n"));
    EXPECT_EQ(t.cursor().first, 11);
    t.keys("Enter");

    // Into the middle and back to the end.
    t.type("なで");
    t.keys("Left");
    t.type("ん");
    t.keys("End");
    t.type("？");
    t.keys("Enter");

    // Up recalls it; stray arrows and function keys never enter a line.
    t.keys("Up");
    t.keys("Enter");
    t.keys("Left Right Down F5 Up Down");
    t.type("何で？");
    t.keys("Enter");
    // What CP932 lacks shows at once as the "?" the bot gets.
    t.type("😀すき");
    ASSERT_TRUE(t.wait_for("]] ?すき\n"));
    t.keys("Enter");
    // Ctrl-U leaves nothing behind.
    t.type("あいうえお");
    t.keys("C-u");
    t.type("そうかな");
    t.keys("Enter");
    finish(t, {"すきだよ"_s, "なんで？"_s, "なんで？"_s, "何で？"_s, "?すき"_s, "そうかな"_s});
}

TEST_F(Typing, WrappedLinesAndAmbiguousWidths)
{
    // 40 columns: a long line wraps, is edited in its first row, and is still the line the bot gets.
    Tmux t(40, 25);
    start(t);
    t.type("私はとてもとてもとてもとてもとても長い行を書く");  // 23 characters, 46 columns
    t.keys("Home Right Right BSpace");
    t.type("○");
    t.keys("End");
    t.type("よ");
    t.keys("Enter");
    finish(t, {"私○とてもとてもとてもとてもとても長い行を書くよ"_s});
}

// The README's ./make run on a built tree, as a newcomer types it: the
// greeting is the first thing on the screen, and after a Ctrl-C nothing of
// make's follows the conversation.
TEST_F(Typing, TheReadmesMakeRunShowsTheConversationAlone)
{
    const std::string program = tests::program_path("CHATBOT");
    const std::string build = program.substr(0, program.rfind('/'));
    if (access((build + "/CMakeCache.txt").c_str(), R_OK) != 0) GTEST_SKIP() << "CHATBOT is not the one built here";
    Tmux t;
    t.command("cd " SOURCE_DIR " && clear && env LC_ALL=C.UTF-8 ./make run BUILD=" + build);
    ASSERT_TRUE(t.wait_for("]]")) << t.screen();
    const std::string before = t.screen();
    const std::size_t greeting = before.find("★こんにちは");
    ASSERT_NE(greeting, std::string::npos) << before;
    const std::string above = before.substr(0, greeting);
    EXPECT_EQ(above.find("\n", above.find("./make run") + 1), above.rfind("\n")) << "printed before the greeting:\n" << above;
    t.type("ab");
    ASSERT_TRUE(t.wait_for("]] ab"));
    t.keys("C-c");
    // The shell's prompt ("$ ") again: Ctrl-C ends the whole command line.
    std::string after;
    for (int i = 0; i < 250; ++i) {
        after = t.screen();
        const std::size_t line = after.find("]] ab");
        if (line != std::string::npos && after.find("\n$", line) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(after.find("\n$", after.find("]] ab")), std::string::npos) << after;
    const std::string end = after.substr(after.find("]] ab"));
    EXPECT_EQ(end.find("make"), std::string::npos) << end;
    EXPECT_EQ(end.find("Interrupt"), std::string::npos) << end;
    for (const char* word : {"Entering directory", "Built target", "gmake"})
        EXPECT_EQ(after.find(word), std::string::npos) << word << " in\n" << after;
}

// A terminal's reply arriving while a line is typed (a colour report, ended
// by ST or by BEL) is no part of the line.
TEST_F(Typing, ATerminalsReplyLeavesTheLineAsTyped)
{
    Tmux t;
    start(t);
    t.type("私");
    t.type("\x1b]11;rgb:0000/0000/0000\x1b\\");
    t.type("は");
    t.type("\x1b]10;rgb:ffff/ffff/ffff\x07");
    ASSERT_TRUE(t.wait_for("]] 私は\n")) << t.screen();
    t.keys("Enter");
    finish(t, {"私は"_s});
}

// Narrowed while a line is typed: the line, now two rows, is still edited true.
TEST_F(Typing, AResizedTerminalGetsTheLineDrawnAgain)
{
    Tmux t;
    start(t);
    const std::string line = "とてもとてもとてもとてもとてもとてもとてもとてもとても";  // 27 characters, 54 columns
    t.type(line);
    ASSERT_TRUE(t.wait_for("]] " + line + "\n"));
    t.resize(50);
    // The picture is the same before and after the program redraws (the
    // capture joins wrapped rows); once the pane is narrow the program has
    // been told, and it redraws before it reads a key typed after that.
    for (int i = 0; i < 250 && t.display("#{pane_width}") != "50"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(t.display("#{pane_width}"), "50");
    t.keys("Home Right");
    t.type("あ");
    t.keys("End");
    t.type("よ");
    t.keys("Enter");
    finish(t, {"とあてもとてもとてもとてもとてもとてもとてもとてもとてもよ"_s});
}

// Raw mode through a pseudo-terminal: a Shift_JIS terminal's Backspace rubs
// out a whole double-byte character, so the bot never gets half of one.
TEST(TypingRaw, BackspaceRubsOutAWholeShiftJisCharacter)
{
    if (tests::faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
    tests::Launch l;
    l.program = tests::program_path("CHATBOT");
    l.locale = "ja_JP.SJIS";
    l.time = "2026-12-20 12:34:56";
    l.terminal = true;
    l.terminal_raw_output = false;  // as a shell leaves it
    tests::Result run = tests::run_line_by_line(l, {"たろう"_s, "私は学生"_s + "\x7f", "q", "y"}, "]]");
    EXPECT_FALSE(run.stalled);
    EXPECT_EQ(run.status, 1);
    // Rule 私 echoes the line in every reply: the reply to the second turn,
    // between its prompts, is the engine's for "私は学" whole.
    std::string want = tests::converse(personas::adult::script, "たろう\n私は学\nq\ny\n"_s, minute, second).output;
    std::size_t from = want.find("]] ", want.find("]] ") + 3) + 3;
    // Up to its line end, which the terminal's output processing doubles.
    std::string reply = want.substr(from, want.find("\n", from) - from);
    EXPECT_NE(run.output.find(tests::raw_stream(reply)), std::string::npos) << tests::recode(run.output, "CP932", "UTF-8") << "\nwanted: " << tests::recode(reply, "CP932", "UTF-8");
}

// --- The terminal given back -----------------------------------------------------

struct WayOut {
    const char* name;
    void (*end)(Tmux& t, const std::string& pid);
    bool typed_in_utf8 = false;  // what it types is Japanese, for a UTF-8 terminal
};

void kill_with(const std::string& pid, int signal_number)
{
    tests::shell_output("kill -" + std::to_string(signal_number) + " " + pid);
}

const WayOut ways_out[] = {
    {"farewell", [](Tmux& t, const std::string&) { t.type("q"), t.keys("Enter"), t.type("y"), t.keys("Enter"); }},
    {"exit word", [](Tmux& t, const std::string&) { t.type("まんこ"), t.keys("Enter"); }, true},
    {"end of input", [](Tmux& t, const std::string&) { t.keys("C-d"); }},
    {"Ctrl-C", [](Tmux& t, const std::string&) { t.type("ab"), t.keys("C-c"); }},
    {"SIGTERM", [](Tmux&, const std::string& pid) { kill_with(pid, SIGTERM); }},
    {"SIGHUP", [](Tmux&, const std::string& pid) { kill_with(pid, SIGHUP); }},
    {"SIGUSR1 while typing", [](Tmux& t, const std::string& pid) { t.type("ab"), kill_with(pid, SIGUSR1); }},
    {"SIGALRM", [](Tmux&, const std::string& pid) { kill_with(pid, SIGALRM); }},
    {"SIGSEGV", [](Tmux&, const std::string& pid) { kill_with(pid, SIGSEGV); }},
    {"a real-time signal", [](Tmux&, const std::string& pid) { kill_with(pid, SIGRTMIN + 3); }},
};

// Runs `program` from the shell and ends it with `way`; the settings before
// and after, as stty shows them.  The settings after are read by the plain
// sh that ran the program, at once: bash's job control would put back what
// a program killed by a signal left, and hide it.
void expect_settings_kept(const std::string& program, const WayOut& way, const std::string& ready)
{
    Tmux t;
    const std::string before = t.path("before"), after = t.path("after"), pid = t.path("pid");
    t.command("stty -g > " + before);
    const std::string script = t.path("run"), inner = t.path("program");
    std::ofstream(inner) << "echo $$ > " << pid << "\nexec " << program << "\n";
    // Ctrl-C reaches the whole foreground group: the outer sh lives on.
    std::ofstream(script) << "trap : INT\nsh " << inner << "\nstty -g > " << after << "\n";
    t.command("sh " + script);
    ASSERT_TRUE(t.wait_for(ready)) << way.name << "\n" << t.screen();
    t.type("taro");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for(ready, 2)) << way.name << "\n" << t.screen();
    ASSERT_TRUE(t.wait_for_file(pid));
    std::string id = tests::read_file(pid);
    id.erase(id.find_last_not_of("\n") + 1);
    way.end(t, id);
    ASSERT_TRUE(t.wait_for_file(after, "\n")) << way.name << "\n" << t.screen();
    EXPECT_EQ(tests::read_file(after), tests::read_file(before)) << way.name;
}

TEST_F(Typing, EveryWayOutGivesTheTerminalBack)
{
    for (const WayOut& way : ways_out) {
        SCOPED_TRACE(way.name);
        expect_settings_kept(chatbot_command(), way, "]]");
        if (!way.typed_in_utf8) expect_settings_kept(chatbot_command("ja_JP.SJIS"), way, "]]");
    }
}

TEST_F(Typing, StoppedAndResumedTheTerminalIsGivenBackAndTheLineDrawnAgain)
{
    Tmux t;
    const std::string before = t.path("before"), stopped = t.path("stopped"), after = t.path("after");
    t.command("stty -g > " + before);
    t.command(chatbot_command());
    ASSERT_TRUE(t.wait_for("]]"));
    t.type("たろう");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("ふーんたろう"));
    t.type("すきだ");
    ASSERT_TRUE(t.wait_for("]] すきだ"));
    t.keys("C-z");
    ASSERT_TRUE(t.wait_for("Stopped"));
    t.command("stty -g > " + stopped);
    ASSERT_TRUE(t.wait_for_file(stopped));
    t.command("fg");
    ASSERT_TRUE(t.wait_for("]] すきだ\n")) << t.screen();
    t.type("よ");
    t.keys("Enter");
    t.type("q");
    t.keys("Enter");
    t.type("y");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("(^^)/"));
    t.command("stty -g > " + after);
    ASSERT_TRUE(t.wait_for_file(after));
    EXPECT_EQ(tests::read_file(stopped), tests::read_file(before));
    EXPECT_EQ(tests::read_file(after), tests::read_file(before));
    std::string screen = t.screen(true);
    std::string reply = shown(tests::converse(personas::adult::script, "たろう\nすきだよ\n"_s, minute, second).output);
    reply = reply.substr(reply.find("]] ", reply.find("ふーん")) + 3);
    reply = reply.substr(0, reply.find("]] "));
    EXPECT_NE(screen.find("]] すきだよ\n" + reply), std::string::npos) << screen << "\nwanted:\n" << reply;
}

}  // namespace
