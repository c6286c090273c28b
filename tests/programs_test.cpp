// The real chatbot and babybot, run as a user runs them: through pipes and a
// pseudo-terminal, with the clock fixed by libfaketime, in the raw mode and
// the converted one.  What they write is compared byte for byte with the
// engine's own conversation for the same time and input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/conversation.hpp"
#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "cp932/literal.hpp"
#include "programs.hpp"
#include "run_program.hpp"
#include "tmux.hpp"

namespace {

using tests::Launch;
using tests::Result;

using tests::babybot;
using tests::chatbot;
using tests::Program;

// Each test builds a Launch with launch(), runs the real program with it, and compares the bytes
// and often the exit status with what tests::converse computes for the same minute, second and
// input. A skip or a fatal failure in SetUp keeps the test's body from running, so the bodies rely
// on libfaketime and the CHATBOT path being there.
class Programs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (tests::faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
        ASSERT_FALSE(tests::program_path("CHATBOT").empty()) << "run through CTest";
    }

    // The default locale selects the raw CP932 stream; tests of the converted stream pass another.
    // The caller may still change the returned Launch, as the terminal and time zone tests do.
    static Launch launch(const Program& p, int minute, int second, std::string locale = "ja_JP.SJIS")
    {
        Launch l;
        l.program = tests::program_path(p.variable);
        l.locale = std::move(locale);
        // Only the minute and second make the seed, but the date matters too: December is what
        // puts the southern zones of the time zone test in their summer time.
        l.time = "2026-12-20 12:" + two(minute) + ":" + two(second);
        return l;
    }

    // Two digits with a leading zero, 7 giving "07"; n must be from 0 to 99, or the first
    // character is no digit.
    static std::string two(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }
};

// ---------------------------------------------------------------------------

TEST_F(Programs, BabybotAtSeedZeroWritesTheKnownConversation)
{
    // 12:30:00 gives 30 * 0 = 0, the seed of the test's name. The expected text is spelled out
    // here and not taken from converse, so a change in the engine itself shows up too.
    Result run = tests::run_with_input(launch(babybot, 30, 0), "たろう\nはい\nすき\nぽにちゃん\nq\ny\n"_s);
    const std::string expected = tests::raw_stream(
        "\x1b[36m" + std::string("ばぶー。（お名前は？）"_s) + "\x1b[m\n]] " +
        "\x1b[36m" + std::string("ばうぶぶ。"_s) + "\x1b[m " +
        "\x1b[36m" + std::string("ばぁ？"_s) + "\x1b[m\n]] " +
        "\x1b[36m" + std::string("ふぁぁ～。"_s) + "\x1b[m\n]] " +
        "\x1b[31m" + std::string("ぴゃ？"_s) + "\x1b[m\n]] " +
        "\x1b[36m" + std::string("は～い！"_s) + "\x1b[m\n]] " +
        "\x1b[36m" + std::string("もうお話やめる？ ( Y or N )"_s) + "\x1b[m\n]]" +
        "\x1b[35m" + std::string("またな。 "_s) + "\x1b[m (^^)/");
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.status, 1);
}

TEST_F(Programs, LongRawConversationsAreTheEnginesByteForByte)
{
    // The seeds are 0, 12 * 34 = 408, 59 * 59 = 3481, the largest there is, and 7 * 13 = 91.
    const int times[][2] = {{0, 0}, {12, 34}, {59, 59}, {7, 13}};
    for (const Program* p : {&chatbot, &babybot}) {
        for (auto [minute, second] : times) {
            // The input is drawn from the time as well, 12:34 giving 12 * 60 + 34 = 754, so each
            // time has its own lines and a failure can be repeated with the same ones.
            std::string input = tests::random_conversation(static_cast<unsigned>(minute * 60 + second), 400);
            tests::Outcome want = tests::converse(*p->script, input, minute, second);
            Result run = tests::run_with_input(launch(*p, minute, second), input);
            EXPECT_EQ(run.output, tests::raw_stream(want.output)) << p->name << " at " << minute << ":" << second;
            EXPECT_EQ(run.status, want.status) << p->name;
        }
    }
}

// libfaketime reads its fixed time as local time, so under every zone the
// programs must see the same time of day, and hold the same conversation,
// as under UTC: the seed is the local minute times the local second.
TEST_F(Programs, EveryTimeZoneGivesTheSameLocalClock)
{
    const std::string zones = "/usr/share/zoneinfo";
    const bool has_zone_files = access((zones + "/Asia/Kathmandu").c_str(), R_OK) == 0;
    char folder[] = "/tmp/chatterbot-zones-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The copy has a name of its own, so TZ=Here can be found only by way of TZDIR.
    if (has_zone_files) std::filesystem::copy_file(zones + "/Asia/Kathmandu", std::string(folder) + "/Here");
    struct Case {
        std::vector<std::string> environment;
        bool needs_zone_files;
    };
    // The offsets are not whole hours, since a whole hour would leave the minute, and so the seed,
    // unchanged. If 12:34:56 were wrongly moved by 5:45 it would read 18:19:56, and the seed would
    // be 19 * 56 = 1064 in place of 34 * 56 = 1904.
    const Case cases[] = {
        {{"TZ=NPT-5:45"}, false},                          // a rule
        {{"TZ=ACST-9:30ACDT,M10.1.0,M4.1.0/3"}, false},    // in its summer in December
        {{"TZ=<-0330>3:30"}, false},
        {{"TZ=Asia/Kathmandu"}, true},                      // a file under the zones' folder
        {{"TZ=:America/St_Johns"}, true},
        {{"TZ=" + zones + "/Australia/Adelaide"}, true},    // named in full
        {{"TZ=Here", std::string("TZDIR=") + folder}, true},  // under a folder of one's own
    };
    const std::string input = tests::random_conversation(5, 60);
    for (const Program* p : {&chatbot, &babybot}) {
        // Neither second may be 0: the product would then be 0 whatever the minute, and a wrong
        // zone would go unnoticed.
        for (auto [minute, second] : {std::pair{34, 56}, std::pair{7, 13}}) {
            // The reference is the program's own output with no TZ added, so this test compares
            // zones with each other and leaves the engine's text to the other tests.
            const std::string want = tests::run_with_input(launch(*p, minute, second), input).output;
            for (const Case& c : cases) {
                if (c.needs_zone_files && !has_zone_files) continue;
                Launch l = launch(*p, minute, second);
                l.environment = c.environment;
                EXPECT_EQ(tests::run_with_input(l, input).output, want) << p->name << " " << c.environment[0];
            }
        }
    }
    std::filesystem::remove_all(folder);
    // GTEST_SKIP returns from the test, so it stands after the folder is removed and the rules
    // have been tried; a failure among them is still recorded.
    if (!has_zone_files) GTEST_SKIP() << "no zone files here (the tzdata package): only the rules were tried";
}

// A TZ naming what is no regular file (a FIFO, standard input, a folder) is
// never opened, by the programs or by the C library for them: they greet at
// once, hold the whole conversation, and keep UTC's time.  On the real
// clock: libfaketime would open what TZ names itself.
TEST_F(Programs, ATimeZoneNamingNoZoneFileIsUtc)
{
    char folder[] = "/tmp/chatterbot-zones-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/fifo";
    // Nothing writes to this FIFO, so a program that opened it for reading in the ordinary way
    // would block there and miss the time limit below.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> environments = {
        {"TZ=" + fifo}, {"TZ=:" + fifo}, {"TZ=fifo", std::string("TZDIR=") + folder}, {"TZ=/dev/stdin"},
        {std::string("TZ=") + folder},
    };
    const std::string input = tests::random_conversation(3, 40);
    for (const auto& environment : environments) {
        Launch l = launch(chatbot, 0, 0);
        l.fixed_clock = false;
        l.environment = environment;
        // Two clocks for two uses: the steady one measures the elapsed time and is not moved by
        // clock changes, while std::time gives the calendar seconds from which seed_of takes its
        // candidates. The start is read before the run and the end after it, so the whole run lies
        // between them.
        const auto began = std::chrono::steady_clock::now();
        const std::time_t started = std::time(nullptr);
        Result run = tests::run_with_input(l, input);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5)) << environment[0];
        EXPECT_TRUE(tests::seed_of(chatbot, input, run.output, started, std::time(nullptr), true)) << environment[0];
    }
    std::filesystem::remove_all(folder);
}

TEST_F(Programs, TheFloodIs60002BytesThenTheClear)
{
    // find_draw supplies a time and a turn for the wanted draw. The name is the first line and
    // "zzz" must be line number at.turn, so at.turn - 2 empty lines go between them: for turn 5,
    // the name, three empty lines, then "zzz".
    auto at = tests::find_draw(chatbot.script->draw_scale, 22);
    std::string input = "たろう\n"_s + std::string(static_cast<std::size_t>(at.turn - 2), '\n') + "zzz\n";
    Result run = tests::run_with_input(launch(chatbot, at.minute, at.second), input);
    // One copy is 38 bytes: 13, 12 and 11 for the three coloured pieces with their escape
    // sequences, and 2 for the kana in CP932. 1579 copies make 1579 * 38 = 60002 bytes, so the
    // flood ends on a whole copy.
    std::string copy = "\x1b[31m@/@#&\x1b[m\x1b[32m@#&9\x1b[m\x1b[33m@&@\x1b[m"_s + std::string("う"_s);
    std::string flood;
    for (int i = 0; i < 1579; ++i) flood += copy;
    std::size_t start = run.output.find(copy);
    // Fatal, because substr with npos as its start would throw.
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(run.output.substr(start, 60002), flood);
    // Compared up to the end of the output, so nothing may stand between the flood and the clear,
    // or follow the last prompt but the line end that closes the input.
    EXPECT_EQ(run.output.substr(start + 60002), "\x1b[2J\x1b[36m" + std::string("びっくりした？"_s) + "\x1b[m\r\n]] \r\n");
}

TEST_F(Programs, EachWayOutEndsWithItsBytesAndStatus)
{
    for (const tests::WayOut& c : tests::ways_out()) {
        Result run = tests::run_with_input(launch(*c.program, 0, 0), c.input);
        // Fatal, because the sizes are unsigned: with a shorter output the subtraction below would
        // wrap round to a huge start and substr would throw.
        ASSERT_GE(run.output.size(), c.ending.size());
        EXPECT_EQ(run.output.substr(run.output.size() - c.ending.size()), c.ending) << c.program->name << " " << c.input;
        EXPECT_EQ(run.status, c.status) << c.program->name << " " << c.input;
    }
}

// A stream that fails is told in one line on standard error, and the
// status is 2, for input as for output.
TEST_F(Programs, AFailingStreamIsToldWithStatusTwo)
{
    // The fields are pasted into one shell command, which is why program may carry an argument
    // such as --help and locale may hold several assignments. LANGUAGE is emptied in the Japanese
    // cases because gettext would prefer it to LC_ALL when choosing the language.
    struct Case {
        std::string program;
        std::string redirections;
        std::string told;
        std::string locale = "LC_ALL=C.UTF-8";
    };
    const std::string chatbot_path = tests::program_path("CHATBOT"), chatterbot = tests::program_path("CHATTERBOT");
    // Each redirection forces one error: a directory can be opened but not read, "<&-" leaves
    // descriptor 0 closed, and /dev/full refuses what is written to it for want of space. The two
    // Japanese read errors are the same text, the second in CP932 by its _s.
    const Case cases[] = {
        {chatbot_path, "< / > /dev/null", "chatbot: read error: Is a directory\n"},
        // In the user's language, in the terminal's codeset.
        {chatbot_path, "< / > /dev/null", "chatbot: 読み込みエラー: ディレクトリです\n", "LANGUAGE= LC_ALL=ja_JP.UTF-8"},
        {chatbot_path, "< / > /dev/null", "chatbot: 読み込みエラー: ディレクトリです\n"_s, "LANGUAGE= LC_ALL=ja_JP.SJIS"},
        {chatterbot + " --help", "> /dev/full", "chatterbot: 書き込みエラー: デバイスに空き領域がありません\n",
         "LANGUAGE= LC_ALL=ja_JP.UTF-8"},
        {chatbot_path, "<&- > /dev/null", "chatbot: read error: Bad file descriptor\n"},
        {chatbot_path, "< /dev/null > /dev/full", "chatbot: write error: No space left on device\n"},
        {chatterbot + " --help", "> /dev/full", "chatterbot: write error: No space left on device\n"},
        {chatterbot + " --version", "> /dev/full", "chatterbot: write error: No space left on device\n"},
    };
    char folder[] = "/tmp/chatterbot-streams-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string errors = std::string(folder) + "/errors";
    for (const Case& c : cases) {
        const std::string command = c.locale + " " + c.program + " " + c.redirections + " 2>" + errors;
        // std::system returns a wait status, not the exit code, hence the two macros. The shell's
        // "2>" empties the errors file for each command, so the comparison below sees this case's
        // message alone.
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << command << ": " << status;
        EXPECT_EQ(tests::read_file(errors), c.told) << command;
    }
    std::filesystem::remove_all(folder);
}

// An idle limit that is not a whole number of seconds would leave a server
// without it: it is told in one line, nothing else is said, and the status
// is 2.  Empty and 0 are no limit; a value past the cap is the cap.
TEST_F(Programs, AnIdleLimitThatIsNoWholeNumberIsRefused)
{
    struct Case {
        std::string value;
        std::string told;  // nothing: the conversation runs
    };
    // The message quotes the value with control characters, quotes and backslashes as \xNN, so it
    // stays on one line and its quoting stays readable, and it cuts 200 characters to 120 and
    // "...". The last value is larger than 64 bits can hold and must still be accepted, not
    // refused as an overflow.
    const Case cases[] = {
        {"600\r", "chatbot: CHATTERBOTS_IDLE is \"600\\x0D\", not a whole number of seconds such as 600\n"},
        {"1.5", "chatbot: CHATTERBOTS_IDLE is \"1.5\", not a whole number of seconds such as 600\n"},
        {" 1", "chatbot: CHATTERBOTS_IDLE is \" 1\", not a whole number of seconds such as 600\n"},
        {"1 ", "chatbot: CHATTERBOTS_IDLE is \"1 \", not a whole number of seconds such as 600\n"},
        {"-1", "chatbot: CHATTERBOTS_IDLE is \"-1\", not a whole number of seconds such as 600\n"},
        {"+5", "chatbot: CHATTERBOTS_IDLE is \"+5\", not a whole number of seconds such as 600\n"},
        {"abc", "chatbot: CHATTERBOTS_IDLE is \"abc\", not a whole number of seconds such as 600\n"},
        {"10m", "chatbot: CHATTERBOTS_IDLE is \"10m\", not a whole number of seconds such as 600\n"},
        {"\"\\", "chatbot: CHATTERBOTS_IDLE is \"\\x22\\x5C\", not a whole number of seconds such as 600\n"},
        {std::string(200, 'x'), "chatbot: CHATTERBOTS_IDLE is \"" + std::string(120, 'x') + "...\", not a whole number of seconds such as 600\n"},
        {"", ""},
        {"0", ""},
        {"600", ""},
        {"99999999999999999999999", ""},
    };
    Launch l = launch(chatbot, 34, 56);
    char folder[] = "/tmp/chatterbot-idle-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    l.errors_to = std::string(folder) + "/errors";
    // Computed once, since an accepted limit must not change a byte of the conversation. "taro" is
    // ASCII, the same bytes in CP932, and needs no _s.
    const std::string conversation = tests::raw_stream(tests::converse(*chatbot.script, "taro\n", 34, 56).output);
    for (const Case& c : cases) {
        l.environment = {"CHATTERBOTS_IDLE=" + c.value};
        Result r = tests::run_with_input(l, "taro\n");
        EXPECT_EQ(tests::read_file(l.errors_to), c.told) << c.value;
        if (c.told.empty()) {
            // The input ends after the name without a farewell, so an accepted run ends with 0,
            // not 1.
            EXPECT_EQ(r.status, 0) << c.value;
            EXPECT_EQ(r.output, conversation) << c.value;
        } else {
            EXPECT_EQ(r.status, 2) << c.value;
            EXPECT_EQ(r.output, "") << c.value;
        }
    }
    std::filesystem::remove_all(folder);
}

// A shell's terminal in the raw mode: the stream's CR LF reaches it as it is,
// with no CR added by the terminal's output processing.
TEST_F(Programs, TheRawStreamReachesATerminalAsItIs)
{
    Launch l = launch(chatbot, 12, 34);
    l.terminal = true;
    // Leaves the terminal's own output processing on, which turns LF into CR LF. Unless the
    // program deals with that, its CR LF would arrive as CR CR LF, the sequence looked for below.
    l.terminal_raw_output = false;
    Result run = tests::run_line_by_line(l, {"たろう"_s, "くそ"_s, "q", "y"}, "]]");
    EXPECT_FALSE(run.stalled);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.find("\r\r\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\x1b[31m"_s + "下品な言葉遣いは止め賜え。"_s + "\x1b[m\r\n]] "), std::string::npos);
}

TEST_F(Programs, DrivenLineByLineTheyNeverStall)
{
    // The two lists must stay the same line for line: the expected output is always computed from
    // the CP932 one, whichever is sent. "q" and "n" ask to quit and then refuse, so the talk goes
    // on until "Q" and "y" end it with status 1.
    std::vector<std::string> cp932_lines = {"たろう"_s, "はい"_s, "", "すきだよ"_s, "q"_s, "n"_s, "そう"_s, "Q", "y"};
    std::vector<std::string> utf8_lines = {"たろう", "はい", "", "すきだよ", "q", "n", "そう", "Q", "y"};
    for (const Program* p : {&chatbot, &babybot}) {
        for (bool terminal : {false, true}) {
            for (const char* locale : {"ja_JP.SJIS", "C.UTF-8", "C"}) {
                Launch l = launch(*p, 12, 34, locale);
                l.terminal = terminal;
                bool raw = std::string(locale) == "ja_JP.SJIS";
                // The awaited prompt is "]]" without a space, because the prompt after the quit
                // question has none; waiting for "]] " would stall there.
                Result run = tests::run_line_by_line(l, raw ? cp932_lines : utf8_lines, "]]");
                EXPECT_FALSE(run.stalled) << p->name << " terminal " << terminal << " " << locale;
                EXPECT_EQ(run.status, 1) << p->name << " terminal " << terminal << " " << locale;
                std::string input;
                for (const auto& line : cp932_lines) input += line + "\n";
                std::string want = tests::converse(*p->script, input, 12, 34).output;
                // On a terminal the farewell's row is ended at the end.
                const std::string ending = terminal ? "\r\n" : "";
                // The whole output must match even on the terminal, so the terminal of this Launch
                // must add no echo and no CR; the tests that want those set terminal_raw_output to
                // false.
                EXPECT_EQ(run.output, (raw ? tests::raw_stream(want) : tests::converted_stream(want)) + ending)
                    << p->name << " terminal " << terminal << " " << locale;
            }
        }
    }
}

TEST_F(Programs, AtAShellsTerminalTheRepliesArrive)
{
    // Echo on, LF to CR LF: what a user sees in a terminal emulator.
    Launch l = launch(chatbot, 12, 34, "C.UTF-8");
    l.terminal = true;
    l.terminal_raw_output = false;
    Result run = tests::run_line_by_line(l, {"たろう", "くそ", "q", "y"}, "]]");
    EXPECT_FALSE(run.stalled);
    EXPECT_EQ(run.status, 1);
    // The match starts with the user's own line, which comes from the terminal's echo, so it also
    // shows that the reply follows directly on the line it answers.
    EXPECT_NE(run.output.find("くそ\r\n\x1b[31m下品な言葉遣いは止め賜え。\x1b[m\r\n]] "), std::string::npos);
    EXPECT_NE(run.output.find("ポルカ座の愉快な仲間たち\x1b[m (^^)/"), std::string::npos);
}

TEST_F(Programs, ConvertedOutputIsTheRawStreamConverted)
{
    for (const Program* p : {&chatbot, &babybot}) {
        for (const char* locale : {"C.UTF-8", "C", "ja_JP.UTF-8", "POSIX"}) {
            for (bool no_colour : {false, true}) {
                // Drawn in CP932 and given to the engine as it is, while the program gets it
                // recoded to UTF-8. The outputs agree only if the program turns its input back
                // into the same CP932 bytes. The fixed 7 gives the same lines for each locale and
                // colour setting.
                std::string cp932 = tests::random_conversation(7, 300);
                tests::Outcome want = tests::converse(*p->script, cp932, 12, 34);
                Launch l = launch(*p, 12, 34, locale);
                if (no_colour) l.environment.push_back("NO_COLOR=1");
                Result run = tests::run_with_input(l, tests::recode(cp932, "CP932", "UTF-8"));
                EXPECT_EQ(run.output, tests::converted_stream(want.output, no_colour)) << p->name << " " << locale << " " << no_colour;
                EXPECT_EQ(run.status, want.status);
            }
        }
    }
}

TEST_F(Programs, ConvertedInputGetsTheReplyOfItsCp932Form)
{
    struct Case {
        std::string utf8;   // as typed
        std::string cp932;  // what the engine sees
    };
    // 600 bytes in UTF-8 but 400 in CP932, so a length limit counted on the wrong form would cut
    // the line at another character.
    const std::string long_utf8 = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "あ";
        return s;
    }();
    // What has no CP932 form becomes "?": one for a whole emoji, one for each of the stray bytes
    // FF and FE, and one for the two bytes of a character cut short. The wave dash and the
    // fullwidth tilde both become the single CP932 character that stands for them.
    const Case cases[] = {
        {"😀すき", "?"_s + std::string("すき"_s)},
        {"すき😀", "すき?"_s},
        {"\xff\xfeはい", "??はい"_s},
        {"は\xe3\x81", "は?"_s},
        {"〜と～", "～と～"_s},
        {long_utf8, [] {
             std::string s;
             for (int i = 0; i < 200; ++i) s += "あ"_s;
             return s;
         }()},
        {"Ｙ", "Ｙ"_s},
        {"ｷﾞﾑﾚ〇○゛　", "ｷﾞﾑﾚ〇○゛　"_s},
    };
    for (const Program* p : {&chatbot, &babybot}) {
        for (const Case& c : cases) {
            // The text is sent twice in the talk and once more as the answer to the quit question,
            // so the conversion is tried at both kinds of prompt and with a repeated line. Both
            // forms of the input must keep the same lines in the same order, or the comparison
            // means nothing.
            std::string lines_utf8 = "たろう\n" + c.utf8 + "\n" + c.utf8 + "\nq\n" + c.utf8 + "\n";
            std::string lines_cp932 = "たろう\n"_s + c.cp932 + "\n" + c.cp932 + "\nq\n" + c.cp932 + "\n";
            tests::Outcome want = tests::converse(*p->script, lines_cp932, 12, 34);
            Result run = tests::run_with_input(launch(*p, 12, 34, "C.UTF-8"), lines_utf8);
            EXPECT_EQ(run.output, tests::converted_stream(want.output)) << p->name << " " << c.utf8;
        }
    }
}

}  // namespace
