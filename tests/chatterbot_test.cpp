// chatterbot, run as a user runs it: a built-in persona written out and run
// again gives the very bytes of chatbot and babybot, in both modes; a faulty
// file is told and never run; the example persona talks; the arguments are
// answered as a Unix program answers them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cp932/literal.hpp"
#include "engine/conversation.hpp"
#include "persona_file/persona_file.hpp"
#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "run_program.hpp"
#include "tmux.hpp"

namespace {

using tests::Launch;
using tests::Result;

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class Chatterbot : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (tests::faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
        char folder[] = "/tmp/chatterbot-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override
    {
        if (!folder_.empty()) std::system(("rm -rf " + folder_).c_str());
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    // chatterbot with `arguments`; its standard error is in errors.  Its
    // messages are English (environment), but in the tests of translations.
    Result run(std::vector<std::string> arguments, const std::string& input = "", const std::string& locale = "ja_JP.SJIS",
               const std::string& time = "2026-12-20 12:00:00")
    {
        Launch l;
        l.program = tests::program_path("CHATTERBOT");
        l.arguments = std::move(arguments);
        l.locale = locale;
        l.time = time;
        l.errors_to = path("errors");
        l.environment = environment;
        Result r = tests::run_with_input(l, input);
        errors = read_file(path("errors"));
        return r;
    }

    std::string errors;
    std::vector<std::string> environment = {"LANGUAGE=en"};

private:
    std::string folder_;
};

TEST_F(Chatterbot, ABuiltInPersonaWrittenOutTalksAsItsProgramDoes)
{
    struct Persona {
        const char* name;
        const char* variable;
    };
    const int times[][2] = {{0, 0}, {12, 34}, {59, 59}, {7, 13}};
    for (Persona p : {Persona{"adult", "CHATBOT"}, Persona{"baby", "BABYBOT"}}) {
        Result dump = run({"--dump", p.name});
        ASSERT_EQ(dump.status, 0) << errors;
        const std::string file = path(std::string(p.name) + ".persona");
        write_file(file, dump.output);
        for (auto [minute, second] : times) {
            const std::string cp932 = tests::random_conversation(static_cast<unsigned>(minute * 60 + second), 500);
            for (const char* locale : {"ja_JP.SJIS", "C.UTF-8"}) {
                const bool raw = std::string(locale) == "ja_JP.SJIS";
                const std::string input = raw ? cp932 : tests::recode(cp932, "CP932", "UTF-8");
                Launch builtin;
                builtin.program = tests::program_path(p.variable);
                builtin.locale = locale;
                builtin.time = "2026-12-20 12:" + std::to_string(100 + minute).substr(1) + ":" +
                               std::to_string(100 + second).substr(1);
                Result want = tests::run_with_input(builtin, input);
                Result got = run({file}, input, locale, builtin.time);
                EXPECT_GT(want.output.size(), 1000u);
                EXPECT_EQ(got.output, want.output) << p.name << " " << locale << " at " << builtin.time;
                EXPECT_EQ(got.status, want.status) << p.name << " " << locale;
                EXPECT_EQ(errors, "");
            }
        }
    }
}

TEST_F(Chatterbot, AFaultyFileIsToldLineByLineAndNeverRun)
{
    const std::string file = path("faulty.persona");
    write_file(file, R"persona(greetings
    cyan "こんにちは%s" (line)
prompt "> "
special_name "ペギ"
special_name_reply red "ふむ。" ending ""
default_name_reply cyan "%sか。" (name) ending " "
draw_scale 3
rule "はい" three
    red "はい？"
rule "はいはい" fixed
    cyan "%s%s" (line)
exit_message red "ばいばい😀"
quit_keys "q"
quit_question cyan "やめる？" flood
answer_prompt "]"
idle_remarks
    cyan "ふむ。"
)persona");
    const std::string told = file + ":2:20: this reply comes before the first line: it cannot show the line\n" +
                             file + ":8:1: the pick three needs 3 replies; the rule has 1\n" +
                             file + ":10:6: this keyword is never reached: \"はい\" at 8:6 is tried first, and every line this one matches begins with it\n" +
                             file + ":11:10: the body has 2 %s but the reply shows 1 argument\n" +
                             file + ":12:23: '😀' (U+1F600) has no CP932 form\n" +
                             file + ":14:32: flood needs a count of copies from 0 to 65535\n" +
                             file + ":16:1: idle_remarks has 1; draw_scale 3 draws 0 to 3, one remark for each: 4\n";
    // Told in UTF-8 (in the raw mode's locale, in Shift_JIS, where 😀 is a '?').
    Result check = run({"--check", file}, "", "C.UTF-8");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.output, "");
    EXPECT_EQ(errors, told);

    Result talk = run({file}, "たろう\nはい\n"_s);
    EXPECT_EQ(talk.status, 3);
    EXPECT_EQ(talk.output, "");
    std::string in_sjis = told;
    in_sjis.replace(in_sjis.find("😀"), 4, "?");
    EXPECT_EQ(errors, tests::recode(in_sjis, "UTF-8", "CP932"));

    // Of several files, each is told; a sound one says nothing.
    write_file(path("sound.persona"), read_file(SOURCE_DIR "/personas/examples/mike.persona"));
    Result both = run({"--check", path("sound.persona"), file, path("missing.persona")}, "", "C.UTF-8");
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(errors, told + "chatterbot: " + path("missing.persona") + ": No such file or directory\n");
    EXPECT_EQ(run({"--check", path("sound.persona")}).status, 0);
    EXPECT_EQ(errors, "");
}

TEST_F(Chatterbot, TenMegabytesOfRandomBytesAreOneProblem)
{
    std::mt19937 random(7);
    std::string bytes(10 << 20, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const std::string file = path("random.bin");
    write_file(file, bytes);
    Result check = run({"--check", file});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(errors, file + ":1:1: the file is larger than 1048576 bytes, the most a persona file may be\n");
    // A megabyte of them reads further as Shift_JIS than as UTF-8, and is
    // told once, at the first byte that is neither.
    write_file(file, bytes.substr(0, persona_file::max_file_size));
    check = run({"--check", file});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors.substr(0, 500);
    EXPECT_EQ(errors.rfind(file + ":", 0), 0u) << errors;
    EXPECT_NE(errors.find(": neither UTF-8 nor Shift_JIS: the byte 0x"), std::string::npos) << errors;
}

TEST_F(Chatterbot, TheExamplePersonaTalks)
{
    const std::string file = SOURCE_DIR "/personas/examples/mike.persona";
    persona_file::PersonaFile persona;
    ASSERT_TRUE(persona.read(read_file(file)));
    const std::string input = "たろう\nごはん\nごはんまだ？\nすきだよ\nねずみ\nおきて\nなに\nなでて\nq\nn\nばかねこ\n"_s;
    const tests::Outcome want = tests::converse(persona.script(), input, 34, 56);
    Result raw = run({file}, input, "ja_JP.SJIS", "2026-12-20 12:34:56");
    EXPECT_EQ(raw.output, tests::raw_stream(want.output));
    EXPECT_EQ(raw.status, 1);
    Result converted = run({file}, tests::recode(input, "CP932", "UTF-8"), "C.UTF-8", "2026-12-20 12:34:56");
    EXPECT_EQ(converted.output, tests::converted_stream(want.output));
    EXPECT_NE(converted.output.find("まだ。"), std::string::npos);
    EXPECT_NE(converted.output.find("\x07"), std::string::npos);
}

// A shared persona file whose reply writes the clipboard (OSC 52) and the
// title: the raw mode writes its bytes as the PC-9801 would, the converted
// mode gives the terminal none of them.
TEST_F(Chatterbot, AReplysForeignSequencesNeverReachATerminal)
{
    Result dump = run({"--dump", "baby"});
    ASSERT_EQ(dump.status, 0);
    std::string text = dump.output;
    const std::string greeting = "    cyan \"";
    const std::size_t at = text.find(greeting);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + greeting.size(), "\\e]52;c;cHduZWQ=\\x07\\e]0;owned\\e\\\\");
    write_file(path("shared.persona"), text);
    Result raw = run({path("shared.persona")}, "たろう\n"_s);
    EXPECT_NE(raw.output.find("\x1b]52;c;cHduZWQ=\x07\x1b]0;owned\x1b\\"), std::string::npos) << errors;
    Result converted = run({path("shared.persona")}, "たろう\n", "C.UTF-8");
    EXPECT_EQ(converted.output.find("\x1b]"), std::string::npos);
    EXPECT_EQ(converted.output.find("cHduZWQ"), std::string::npos);
    EXPECT_NE(converted.output.find("\x1b[36mばぶー。"), std::string::npos);
}

// --at: the conversation of a clock that says that time at the start, byte
// for byte; the built-in names are personas wherever one is taken, and a
// file of that name wins; --dump writes a file in the canonical form, the
// same again when dumped again.
TEST_F(Chatterbot, AFixedStartAndThePersonasByName)
{
    const std::string input = tests::random_conversation(7, 300);
    Result dump = run({"--dump", "adult"});
    write_file(path("adult.persona"), dump.output);
    const std::string want = tests::raw_stream(tests::converse(personas::adult::script, input, 34, 56).output);
    for (const std::string& persona : {path("adult.persona"), std::string("adult"), std::string("chatbot")}) {
        Launch l;
        l.program = tests::program_path("CHATTERBOT");
        l.arguments = {"--at", "12:34:56", persona};
        l.fixed_clock = false;  // the real clock, whatever time it is
        EXPECT_EQ(tests::run_with_input(l, input).output, want) << persona;
    }
    // The same at the same time through libfaketime, as chatbot would be.
    EXPECT_EQ(run({path("adult.persona")}, input, "ja_JP.SJIS", "2026-12-20 12:34:56").output, want);
    // Dumped again, a dump is the same; a file is dumped in the canonical form.
    EXPECT_EQ(run({"--dump", path("adult.persona")}).output, dump.output);
    EXPECT_EQ(run({"--dump", "chatbot"}).output, dump.output);
    // A file named like a built-in persona is the file.
    const std::string baby = run({"--dump", "baby"}).output;
    write_file(path("adult"), baby);
    Launch l;
    l.program = "/bin/sh";
    l.arguments = {"-c", "cd " + path("") + " && exec " + tests::program_path("CHATTERBOT") + " --dump adult"};
    EXPECT_EQ(tests::run_with_input(l, "").output, baby);
}

// --trace tells, for every turn of a 200-line conversation, the draw and
// the rule that answered, at the line of the file it was written on, or the
// idle remark: as the engine's own rule finding and draw give them.  The
// conversation on standard output is the one without the trace.
TEST_F(Chatterbot, TheTraceNamesWhatAnsweredEveryTurn)
{
    Result dump = run({"--dump", "adult"});
    const std::string file = path("adult.persona");
    write_file(file, dump.output);
    persona_file::PersonaFile persona;
    ASSERT_TRUE(persona.read(dump.output));
    const engine::PersonaScript& script = persona.script();
    const std::vector<std::string> pool = {"つまんないよ"_s, "はい"_s, "くそっ"_s, "そうかな"_s, "すきだよ"_s, "何で？"_s,
                                           "りぷちゃん"_s, "ほげ"_s, ""_s, "私は学生です"_s, "ばかやろう"_s, "もちろん"_s};
    std::string input = "たろう\n"_s;
    std::vector<std::string> lines = {""};  // turn 1: the rest of the name's line
    for (int i = 0; i < 200; ++i) {
        lines.push_back(pool[static_cast<std::size_t>(i * 7 + i / 5) % pool.size()]);
        input += lines.back() + "\n";
    }
    std::string want;
    engine::Generator g;
    engine::seed_random(g, 34 * 56);
    for (std::size_t turn = 0; turn < lines.size(); ++turn) {
        const int draw = engine::next_draw(g, script.draw_scale);
        std::size_t keyword = 0;
        char text[256];
        if (const engine::Rule* rule = engine::find_rule(script, lines[turn], &keyword)) {
            const auto r = static_cast<std::size_t>(rule - script.rules.data());
            std::snprintf(text, sizeof text, ":%zu: turn %zu, draw %d: rule %zu, keyword ", persona.lines().rules[r],
                          turn + 1, draw, r + 1);
            want += file + text + "\"" + tests::recode(std::string(script.text(rule->keywords[keyword].text)), "CP932", "UTF-8") +
                    "\"";
            std::snprintf(text, sizeof text, ", reply %zu of %zu\n", engine::reply_for(rule->pick, draw) + 1,
                          engine::reply_count(*rule));
            want += text;
        } else {
            std::snprintf(text, sizeof text, ":%zu: turn %zu, draw %d: no rule, idle remark %d\n",
                          persona.lines().idle_remarks[static_cast<std::size_t>(draw)], turn + 1, draw, draw);
            want += file + text;
        }
    }
    Result traced = run({"--at", "12:34:56", "--trace", file}, input);
    EXPECT_EQ(errors, tests::recode(want, "UTF-8", "CP932"));  // the terminal's codeset
    EXPECT_EQ(traced.output, run({"--at", "12:34:56", file}, input).output);
    EXPECT_EQ(traced.output, tests::raw_stream(tests::converse(personas::adult::script, input, 34, 56).output));
}

// A conversation kept with --record replays clean with --test, for each
// built-in persona; with one reply of the persona changed, --test names the
// transcript's line where it differs, and exits 1.  A transcript that is
// not one is told at its place.
TEST_F(Chatterbot, ARecordedConversationIsATest)
{
    for (const char* name : {"adult", "baby"}) {
        const std::string transcript = path(std::string(name) + ".transcript");
        const std::string input = tests::random_conversation(11, 120);
        Result talked = run({"--record", transcript, "--at", "12:34:56", name}, input);
        const engine::PersonaScript& script =
            std::string(name) == "adult" ? personas::adult::script : personas::baby::script;
        EXPECT_EQ(talked.output, tests::raw_stream(tests::converse(script, input, 34, 56).output)) << name;
        Result replayed = run({"--test", name, transcript});
        EXPECT_EQ(replayed.status, 0) << name << ": " << errors;
        EXPECT_EQ(errors, "") << name;
        // A text of the persona's replies changed: the first said that holds it is named.
        std::string changed = run({"--dump", name}).output;
        const std::string reply = std::string(name) == "adult" ? "はーあ。" : "ばぁ？";
        ASSERT_NE(changed.find(reply), std::string::npos);
        for (std::size_t at; (at = changed.find(reply)) != std::string::npos;) changed.replace(at, reply.size(), "（変えた）");
        write_file(path("changed.persona"), changed);
        const std::string recorded = read_file(transcript);
        std::size_t line = 0, first = std::string::npos;
        for (std::size_t from = 0, n = 1; from < recorded.size(); ++n) {
            const std::size_t end = recorded.find('\n', from);
            const std::string text = recorded.substr(from, end - from);
            if (first == std::string::npos && text.starts_with("said ") && text.find(reply) != std::string::npos)
                first = from, line = n;
            from = end == std::string::npos ? recorded.size() : end + 1;
        }
        ASSERT_NE(first, std::string::npos) << name << ": the conversation never says " << reply;
        Result failed = run({"--test", path("changed.persona"), transcript});
        EXPECT_EQ(failed.status, 1) << name;
        EXPECT_TRUE(errors.starts_with(transcript + ":" + std::to_string(line) + ": the persona says otherwise, by ")) << errors;
        EXPECT_NE(errors.find(":   recorded: "), std::string::npos) << errors;
        EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;  // the colours by name, no raw escapes
        // --update: the transcript says what the persona now says, and holds again.
        const std::string copy = path("updated.transcript");
        write_file(copy, recorded);
        EXPECT_EQ(run({"--test", "--update", path("changed.persona"), copy}).status, 0) << name << ": " << errors;
        EXPECT_NE(errors.find(copy + ": updated: "), std::string::npos) << errors;
        EXPECT_EQ(run({"--test", path("changed.persona"), copy}).status, 0) << name << ": " << errors;
        EXPECT_EQ(read_file(copy).substr(0, recorded.find("said ")), recorded.substr(0, recorded.find("said ")));
    }
    write_file(path("broken.transcript"), "start 12:34:56\nsaid \"x\"\nsaid \"y\"\ntyped x\n");
    Result broken = run({"--test", "adult", path("broken.transcript")});
    EXPECT_EQ(broken.status, 3);
    EXPECT_EQ(errors, path("broken.transcript") + ":3:1: a said line comes after a said one\n" + path("broken.transcript") +
                          ":4:7: expected a text in double quotes, as in a persona file, and nothing after it\n");
}

// However the input comes (an empty line first, no line end at the end, a
// line in two reads, one longer than a read), what --record keeps,
// --test holds again.
TEST_F(Chatterbot, EveryWayOfTypingRecordsATranscriptThatHolds)
{
    const std::string chatterbot = tests::program_path("CHATTERBOT");
    const char* inputs[] = {
        "printf '\\ntaro\\nq\\ny\\n'",
        "printf 'taro\\nhello'",
        "printf 'taro'",
        "(printf 'taro\\nhel'; sleep .5; printf 'lo\\n')",
        "(printf 'taro\\n'; head -c 20000 /dev/zero | tr '\\0' a; printf '\\nq\\ny\\n')",
    };
    for (const char* input : inputs) {
        for (const char* persona : {"adult", "baby"}) {
            const std::string transcript = path("typed.transcript");
            const std::string recorded = tests::shell_output(std::string(input) + " | LC_ALL=C.UTF-8 " + chatterbot +
                                                             " --at 12:34:56 --record " + transcript + " " + persona +
                                                             " >/dev/null; echo \"status $?\"");
            EXPECT_TRUE(recorded == "status 0\n" || recorded == "status 1\n") << input << ": " << recorded;
            Result replayed = run({"--test", persona, transcript});
            EXPECT_EQ(replayed.status, 0) << input << " " << persona << ": " << errors;
            EXPECT_EQ(errors, "") << input << " " << persona;
        }
    }
}

// A transcript is never lost without a word, nor written over the persona
// it is of: a write that fails is told, with status 2; the persona file as
// the transcript, by its name or another, is refused before anything is
// written, and left as it was.
TEST_F(Chatterbot, ATranscriptThatCannotBeKeptIsTold)
{
    Result full = run({"--record", "/dev/full", "adult"}, "taro\nq\ny\n");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(errors, "chatterbot: /dev/full: write error: No space left on device\n");
    const std::string persona = run({"--dump", "baby"}).output;
    write_file(path("mine.persona"), persona);
    std::filesystem::create_symlink(path("mine.persona"), path("link.persona"));
    for (const std::string& target : {path("mine.persona"), path("link.persona")}) {
        Result same = run({"--record", target, path("mine.persona")}, "taro\nq\ny\n");
        EXPECT_EQ(same.status, 3) << target;
        EXPECT_EQ(same.output, "") << target;
        EXPECT_EQ(errors, "chatterbot: " + target + ": is the persona file; the transcript would be written over it\n");
        EXPECT_EQ(read_file(path("mine.persona")), persona) << target;
    }
}

// A transcript with a byte order mark reads as without it; one past its
// limit of 64 MiB is told as such, not blamed on a line.
TEST_F(Chatterbot, ATranscriptsMarkAndItsLimit)
{
    run({"--record", path("t.transcript"), "--at", "12:34:56", "adult"}, "taro\nq\ny\n");
    write_file(path("bom.transcript"), "\xEF\xBB\xBF" + read_file(path("t.transcript")));
    EXPECT_EQ(run({"--test", "adult", path("bom.transcript")}).status, 0) << errors;
    {
        std::ofstream big(path("big.transcript"), std::ios::binary);
        big << read_file(path("t.transcript"));
        const std::string comment = "# " + std::string(1022, 'x') + "\n";
        for (int i = 0; i < 65 * 1024; ++i) big << comment;
    }
    EXPECT_EQ(run({"--test", "adult", path("big.transcript")}).status, 3);
    EXPECT_EQ(errors, "chatterbot: " + path("big.transcript") + ": a transcript is at most 67108864 bytes (64 MiB)\n");
    std::remove(path("big.transcript").c_str());
}

// --update leaves a transcript whose typed lines no longer fit the
// conversation as it was (status 1), and refuses the persona file itself.
TEST_F(Chatterbot, UpdateLeavesWhatNoLongerFits)
{
    run({"--record", path("t.transcript"), "--at", "12:34:56", "adult"}, "taro\nq\ny\n");
    const std::string recorded = read_file(path("t.transcript"));
    std::string persona = run({"--dump", "adult"}).output;
    const std::size_t quit = persona.find("\nquit_keys ");
    ASSERT_NE(quit, std::string::npos);
    persona.replace(quit + 1, persona.find('\n', quit + 1) - quit - 1, "quit_keys \"Ｑ\"");
    write_file(path("no-q.persona"), persona);
    EXPECT_EQ(run({"--test", "--update", path("no-q.persona"), path("t.transcript")}).status, 1);
    EXPECT_NE(errors.find(path("t.transcript") + ": not updated: its typed lines no longer fit the conversation"),
              std::string::npos) << errors;
    EXPECT_EQ(read_file(path("t.transcript")), recorded);
    EXPECT_EQ(run({"--test", "--update", path("no-q.persona"), path("no-q.persona")}).status, 3);
    EXPECT_EQ(errors, "chatterbot: " + path("no-q.persona") + ": is the persona file, not a transcript\n");
    EXPECT_EQ(read_file(path("no-q.persona")), persona);
}

// The messages are in the language of the locale, as gettext chooses it,
// in the terminal's codeset; the conversation's bytes are the same in every
// language.
TEST_F(Chatterbot, SpeaksTheLanguageOfTheLocale)
{
    const std::string mike = read_file(SOURCE_DIR "/personas/examples/mike.persona");
    const std::string end = std::to_string(std::count(mike.begin(), mike.end(), '\n') + 1);
    write_file(path("b.persona"), mike + "pink \"x\"\n");
    write_file(path("w.persona"), mike + "rule \"zzz\" fixed\nred \"x\" (line)\n");
    struct Case {
        std::string locale, languages;  // LC_ALL, LANGUAGE
        std::vector<std::string> arguments;
        std::string error;  // the first line of standard error
    };
    const std::string unknown = "chatterbot: 不明なオプション '--bogus'";
    const Case cases[] = {
        {"ja_JP.UTF-8", "", {"--bogus"}, unknown},
        {"ja_JP.SJIS", "", {"--bogus"}, "chatterbot: 不明なオプション '--bogus'"_s},
        {"ja_JP.UTF-8", "en", {"--bogus"}, "chatterbot: unknown option '--bogus'"},
        {"en_GB.UTF-8", "ja:en", {"--bogus"}, unknown},
        {"C.UTF-8", "ja", {"--bogus"}, "chatterbot: unknown option '--bogus'"},  // C: LANGUAGE is not asked
        {"ja_JP.UTF-8", "", {"/no/such.persona"}, "chatterbot: /no/such.persona: そのようなファイルやディレクトリはありません"},
        {"ja_JP.UTF-8", "", {"--check", path("b.persona")},
         path("b.persona") + ":" + end + ":1: 'pink' は人格ファイルの文でも色の言葉でもありません"},
        {"ja_JP.UTF-8", "", {"--check", path("w.persona")},
         path("w.persona") + ":" + std::to_string(std::stoi(end) + 1) +
             ":9: 注意: 返事は引数をひとつ見せますが、本文に %s がありません。その引数は決して見せません"},
    };
    for (const Case& c : cases) {
        environment = {"LANGUAGE=" + c.languages};
        run(c.arguments, "", c.locale);
        EXPECT_EQ(errors.substr(0, errors.find('\n')), c.error) << c.locale << " " << c.languages << " " << c.arguments[0];
    }
    // The conversation is the same in Japanese and in English.
    const std::string typed = "たろう\nばかねこ\nおわり\n"_s;
    environment = {"LANGUAGE="};
    const Result japanese = run({"adult"}, typed, "ja_JP.UTF-8");
    environment = {"LANGUAGE=en"};
    const Result english = run({"adult"}, typed, "ja_JP.UTF-8");
    EXPECT_EQ(japanese.output, english.output);
    EXPECT_EQ(japanese.status, english.status);
}

TEST_F(Chatterbot, TheArgumentsAreAnsweredAsUsual)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;  // the start of standard output
        std::string error;   // the first line of standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: chatterbot [--at HH:MM:SS] [--trace] [--record FILE] PERSONA", ""},
        {{"--version"}, 0, "chatterbot 1.0.0\n", ""},
        {{}, 3, "", "chatterbot: a persona file is needed"},
        {{"--frobnicate"}, 3, "", "chatterbot: unknown option '--frobnicate'"},
        {{"--dump", "teen"}, 3, "", "chatterbot: teen: No such file or directory"},  // no built-in name: a file
        {{"--dump"}, 3, "", "chatterbot: --dump needs one persona"},
        {{"--at", "24:00:00", "adult"}, 3, "", "chatterbot: --at needs a time of day, such as 12:34:56"},
        {{"--at", "1:2:3", "adult"}, 3, "", "chatterbot: --at needs a time of day, such as 12:34:56"},
        {{"--at"}, 3, "", "chatterbot: --at needs a time of day, such as 12:34:56"},
        {{"--check"}, 3, "", "chatterbot: --check needs a file"},
        {{"--test", "adult"}, 3, "", "chatterbot: --test needs a persona and a transcript"},
        {{"--record"}, 3, "", "chatterbot: --record needs a file"},
        {{"/no/such.persona"}, 3, "", "chatterbot: /no/such.persona: No such file or directory"},
        {{"/tmp"}, 3, "", "chatterbot: /tmp: Is a directory"},
        {{"--check", "/no/such.persona"}, 1, "", "chatterbot: /no/such.persona: No such file or directory"},
        {{"a.persona", "b.persona"}, 3, "", "chatterbot: one persona at a time"},
        {{"--dump", "baby"}, 0, "# ぽにちゃん: babybot の赤ちゃん / the baby persona of babybot.\n", ""},
        {{"--dump", "babybot"}, 0, "# ぽにちゃん: babybot の赤ちゃん / the baby persona of babybot.\n", ""},
        {{"--check", "adult", "chatbot", "baby", "babybot"}, 0, "", ""},
    };
    for (const Case& c : cases) {
        Result r = run(c.arguments);
        std::string where;
        for (const std::string& a : c.arguments) where += a + " ";
        EXPECT_EQ(r.status, c.status) << where;
        EXPECT_EQ(r.output.substr(0, c.output.size()), c.output) << where;
        EXPECT_EQ(errors.substr(0, errors.find('\n')), c.error) << where;
    }
    // A file whose name begins with a hyphen, after "--".
    write_file(path("-mike.persona"), read_file(SOURCE_DIR "/personas/examples/mike.persona"));
    EXPECT_EQ(run({"--", path("-mike.persona")}, "たろう\nばかねこ\n"_s).status, 1);
    // A dump that cannot be written.
    const int status = std::system((tests::program_path("CHATTERBOT") + " --dump adult > /dev/full 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
