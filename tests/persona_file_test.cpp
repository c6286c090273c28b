// Persona files read in-process: every check against a broken file with its
// line and column, the built-in personas written out and read back into the
// very same scripts, and files of any size and content.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cp932/literal.hpp"
#include "persona_file/notation.hpp"
#include "persona_file/persona_file.hpp"
#include "persona_file/replay.hpp"
#include "persona_file/transcript.hpp"
#include "fake_host.hpp"
#include "run_program.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"

namespace {

using persona_file::PersonaFile;

// A sound persona to break one line of: its line 9 is the first rule.
const std::string sound = R"persona(greetings
    cyan "こんにちは。名前は？"
prompt "> "
special_name "ペギ"
special_name_reply red "ふむ。" ending ""
default_name_reply cyan "%sか。" (name) ending " "
draw_scale 2.5
exit_words "さよなら"
rule "はい", "うん" three
    red "はい？"
    cyan "%sって？" (line)
    cyan "ふーん。"
rule "すき" fixed
    magenta "%s、すき？" (name)
exit_message red "ばいばい。"
quit_keys "q", "Q"
quit_question cyan "やめる？ ( Y or N )"
answer_prompt "]"
farewells
    magenta "またね。" ending " (^^)/"
idle_remarks
    cyan "ふむ。"
    cyan "%s？" (line)
    cyan "%sは？" (name)
)persona";

std::vector<std::string> problems_of(const std::string& text)
{
    PersonaFile file;
    std::vector<std::string> told;
    if (file.read(text)) return told;
    for (const persona_file::Problem& p : file.problems())  // the warnings are WarningsKnowTheDraw's
        if (!p.warning) told.push_back(std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + p.message);
    return told;
}

// `sound` with its line `number` (from 1) replaced; an empty `line` removes it.
std::string with_line(int number, const std::string& line)
{
    std::istringstream in(sound);
    std::string out, l;
    for (int n = 1; std::getline(in, l); ++n)
        if (n != number)
            out += l + "\n";
        else if (!line.empty())
            out += line + "\n";
    return out;
}

TEST(PersonaFile, TheSoundOneReads)
{
    PersonaFile file;
    ASSERT_TRUE(file.read(sound));
    const engine::PersonaScript& s = file.script();
    EXPECT_EQ(s.rules.size(), 2u);
    EXPECT_EQ(s.text(s.rules[0].keywords[1].text), "うん"_sj);
    EXPECT_EQ(s.idle_remarks.size(), 3u);
    EXPECT_EQ(tests::converse(s, "たろう\nはい\nq\ny\n"_s, 0, 0).status, 1);
}

TEST(PersonaFile, EachProblemIsToldAtItsLineAndColumn)
{
    struct Case {
        int line;  // replaced in `sound`
        std::string text;
        std::string told;
    };
    const Case cases[] = {
        // What does not read.
        {9, R"(rule "はい", "うん" thre)", "9:17: expected a pick (fixed, three, three_wide, four), found 'thre'"},
        {9, R"(rule "はい" "うん" three)", "9:11: a comma is missing before this keyword: keywords are written \"a\", \"b\""},
        // A broken rule line is one message: the example under it is not blamed.
        {9, "rule \"はい\" \"うん\" three\n    example \"はい\"",
         "9:11: a comma is missing before this keyword: keywords are written \"a\", \"b\""},
        {9, "rule はい three\n    example \"はい\"", "9:6: expected a keyword in double quotes, found 'は'"},
        {9, "rule “はい” three\n    example \"はい\"", "9:6: expected a keyword in double quotes, found '“'"},
        {10, R"(    red "はい？)", "10:9: the text has no closing double quote"},
        {10, R"(    red "は\qい")", "10:11: unknown escape; a text knows \\\" \\\\ \\n \\e and \\xHH"},
        {10, R"(    red "\x4")", "10:10: \\x needs two hexadecimal digits, such as \\x1B"},
        {10, "    red \"は\x01い\"", "10:11: a control character in a text; write it as an escape, such as \\x07"},
        {10, "    red \"\xff\"", "10:10: not UTF-8: the byte 0xFF"},
        {10, std::string("    red \"x\" \0", 13), "10:13: expected ending, flood or the end of the reply, found '\\x00'"},
        {10, R"(    purple "はい？")", "10:5: 'purple' is neither a statement of a persona file nor a colour word"},
        {10, R"(    red "はい？" (lines))", "10:16: expected line or name as an argument, found 'lines'"},
        {10, R"~(    red "はい？" (line)")~", "10:21: expected ending, flood or the end of the reply, found '\"'"},
        {10, R"(    red "はい？" (line name))", "10:21: expected ',' or ')' in the arguments, found 'name'"},
        {10, R"(    red "はい？" endin "")", "10:15: expected ending, flood or the end of the reply, found 'endin'"},
        {10, R"(    red "はい？" ending "" ending "")", "10:25: a second ending in one reply"},
        {10, R"(    red "はい？" flood 70000 "x")", "10:21: flood needs a count of copies from 0 to 65535"},
        {10, R"(    red "")", "10:9: a rule's reply cannot be empty"},
        {10, R"(    red "はい？" flood 65535 "12345678901234567890")",
         "10:5: this reply can write 1310715 bytes, its flood and its arguments included; a reply writes at most "
         "1048576 (1 MiB)"},
        {3, R"(prompt "> " "<")", "3:13: unexpected '\"' after the statement"},
        // Something after a list's heading: told there, and the list below it still read.
        {21, R"(idle_remarks 3)", "21:14: unexpected '3' after the statement"},
        {3, R"(promt "> ")", "3:1: 'promt' is neither a statement of a persona file nor a colour word"},
        // A full-width space before a rule's reply: told once; the reply is still read, and counted.
        {10, "\u3000  red \"はい？\"", "10:1: a full-width space (U+3000) indents this line: indent with spaces or tabs"},
        {1, R"(    cyan "x")", "1:5: a reply belongs in greetings, farewells, idle_remarks or under a rule"},
        {17, R"(quit_question "やめる？")", "17:15: expected a colour word (black, red, green, yellow, blue, magenta, cyan), found '\"'"},
        {7, R"(draw_scale 2,5)", "7:12: draw_scale needs a number of at most 15 digits, such as 35.1"},
        // Twice, or missing.
        {8, R"(prompt "$ ")", "8:1: a second prompt; the first is at 3:1"},
        {4, "", "1:1: the file has no special_name"},
        {21, "", "1:1: the file has no idle_remarks"},
        // What CP932 cannot hold.
        {10, R"(    red "はい😀")", "10:12: '😀' (U+1F600) has no CP932 form"},
        {4, R"(special_name "Ω€")", "4:16: '€' (U+20AC) has no CP932 form"},
        // The checks the built-in scripts pass.
        {12, "", "9:1: the pick three needs 3 replies; the rule has 2"},
        {14, "    magenta \"a\"\n    magenta \"b\"", "13:1: the pick fixed needs 1 reply; the rule has 2"},
        {11, R"(    cyan "%sって%s？" (line))", "11:10: the body has 2 %s but the reply shows 1 argument"},
        {2, R"(    cyan "%s、名前は？" (line))", "2:20: this reply comes before the first line: it cannot show the line"},
        {6, R"(default_name_reply cyan "%s" (line))", "6:30: this reply comes before the first line: it cannot show the line"},
        {5, R"(special_name_reply red "%s" (name))", "5:29: special_name_reply shows no arguments"},
        {7, R"(draw_scale 3.5)", "21:1: idle_remarks has 3; draw_scale 3.5 draws 0 to 3, one remark for each: 4"},
        {7, R"(draw_scale 1e9)", "7:12: draw_scale is from 0 up to, but not including, 32768"},
        {7, R"(draw_scale -1)", "7:12: draw_scale is from 0 up to, but not including, 32768"},
        {13, R"(rule "はいはい" fixed)",
         "13:6: this keyword is never reached: \"はい\" at 9:6 is tried first, and every line this one matches begins with it"},
        {9, R"(rule "は", "はい" three)",
         "9:11: this keyword is never reached: \"は\" at 9:6 is tried first, and every line this one matches begins with it"},
        {16, R"(quit_keys "q", "すきやき")",
         "16:16: this keyword is never reached: \"すき\" at 13:6 is tried first, and every line this one matches begins with it"},
        // The limits.
        {13, R"(rule "a", "b", "c", "d", "e", "f" fixed)", "13:31: a rule has at most 5 keywords"},
        {13, "rule \"" + std::string(254, 'x') + "あ\" fixed", "13:6: a keyword is at most 255 bytes of CP932"},
        {13, R"(rule "" fixed)", "13:6: an empty keyword would match every line"},
        {14, R"(    red "%s%s%s%s%s%s" (line, line, line, line, line, line))", "14:55: a reply shows at most 5 arguments"},
        {12, "    cyan \"a\"\n    cyan \"b\"", "9:1: the pick three needs 3 replies; the rule has 4"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> told = problems_of(with_line(c.line, c.text));
        EXPECT_EQ(told, std::vector<std::string>{c.told}) << "line " << c.line << ": " << c.text;
    }
}

// One reader of quoted texts for persona files and transcripts: the same
// verdict and the same message, at the same place in the text, for each.
TEST(PersonaFile, QuotedTextsReadTheSameInTranscripts)
{
    struct Case {
        std::string text;
        std::string told;  // at `at`, the column in the text from 1; empty: sound
        std::size_t at;
    };
    const Case cases[] = {
        {"\"は\x07い\"", "a control character in a text; write it as an escape, such as \\x07", 3},
        {"\"\x7F\"", "a control character in a text; write it as an escape, such as \\x07", 2},
        {R"("\x1")", "\\x needs two hexadecimal digits, such as \\x1B", 2},
        {R"("は\q")", "unknown escape; a text knows \\\" \\\\ \\n \\e and \\xHH", 3},
        {R"("はい)", "the text has no closing double quote", 1},
        {R"("😀")", "'😀' (U+1F600) has no CP932 form", 2},
        {"\"a\xff\"", "not UTF-8: the byte 0xFF", 3},
        {R"("は\"い\\\n\e\x1B")", "", 0},
        {"\"\tタブ\"", "", 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> in_file = problems_of(with_line(10, "    red " + c.text));
        persona_file::Transcript transcript;
        std::vector<persona_file::Problem> problems;
        persona_file::read_transcript("start 12:34:56\nsaid " + c.text + "\n", transcript, problems);
        std::vector<std::string> in_transcript;
        for (const persona_file::Problem& p : problems)
            in_transcript.push_back(std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + p.message);
        if (c.told.empty()) {
            EXPECT_EQ(in_file, std::vector<std::string>{}) << c.text;
            EXPECT_EQ(in_transcript, std::vector<std::string>{}) << c.text;
            ASSERT_EQ(transcript.entries.size(), 1u);
            PersonaFile file;
            ASSERT_TRUE(file.read(with_line(10, "    red " + c.text)));
            EXPECT_EQ(transcript.entries[0].bytes, file.script().text(file.script().rules[0].replies[0].body)) << c.text;
            continue;
        }
        EXPECT_EQ(in_file, std::vector<std::string>{"10:" + std::to_string(8 + c.at) + ": " + c.told}) << c.text;
        EXPECT_EQ(in_transcript, std::vector<std::string>{"2:" + std::to_string(5 + c.at) + ": " + c.told}) << c.text;
    }
}

// The words of the notation as the page's editor and Vim's syntax file
// colour them: each set the reader's, no more and no less.
TEST(PersonaFile, TheEditorsKnowTheReadersWords)
{
    using Words = std::set<std::string>;
    const auto words = [](auto const& list) { return Words(std::begin(list), std::end(list)); };
    const auto joined = [](Words a, const Words& b) { return a.insert(b.begin(), b.end()), a; };
    const auto source = [](const char* path) {
        std::ifstream in(std::string(SOURCE_DIR) + "/" + path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Vim: the words of each `syntax keyword GROUP`, and the statements of
    // the match for keyword lines.
    const std::string vim = source("contrib/vim/syntax/chatterbot-persona.vim");
    std::map<std::string, Words> groups;
    std::istringstream lines(vim);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string syntax, keyword, group, word;
        if (!(in >> syntax >> keyword >> group) || syntax != "syntax" || keyword != "keyword") continue;
        while (in >> word)
            if (word != "contained") groups[group].insert(word);
    }
    const std::size_t match = vim.find("personaKeywordStatement \"^\\s*\\(");
    ASSERT_NE(match, std::string::npos);
    const std::size_t from = vim.find('(', match) + 1;
    std::string alternatives = vim.substr(from, vim.find("\\)", from) - from);
    for (std::size_t bar; (bar = alternatives.find("\\|")) != std::string::npos;) alternatives.replace(bar, 2, " ");
    std::istringstream keyword_statements(alternatives);
    for (std::string w; keyword_statements >> w;) groups["personaStatement"].insert(w);
    EXPECT_EQ(groups["personaStatement"], words(persona_file::statement_words));
    EXPECT_EQ(groups["personaColour"], words(persona_file::colour_words));
    EXPECT_EQ(groups["personaPick"], words(persona_file::pick_words));
    EXPECT_EQ(groups["personaOption"], words(persona_file::option_words));
    EXPECT_EQ(groups["personaArgument"], words(persona_file::argument_words));
    // The page: its three sets of words.
    const std::string page = source("web/workbench.js");
    const auto set_named = [&](const std::string& name) {
        Words found;
        const std::size_t at = page.find("const " + name + " = new Set([");
        if (at == std::string::npos) return found;
        const std::string list = page.substr(at, page.find("]);", at) - at);
        for (std::size_t q = list.find('"'); q != std::string::npos; q = list.find('"', list.find('"', q + 1) + 1))
            found.insert(list.substr(q + 1, list.find('"', q + 1) - q - 1));
        return found;
    };
    EXPECT_EQ(set_named("statements"), words(persona_file::statement_words));
    EXPECT_EQ(set_named("colours"), words(persona_file::colour_words));
    EXPECT_EQ(set_named("others"), joined(joined(words(persona_file::pick_words), words(persona_file::option_words)),
                                          words(persona_file::argument_words)));
}

TEST(PersonaFile, EveryFaultOfAFileIsToldOnceInTheOrderOfTheFile)
{
    std::string text = sound;
    auto replace = [&](const std::string& from, const std::string& to) { text.replace(text.find(from), from.size(), to); };
    replace(R"(    cyan "こんにちは。名前は？")", R"(    cyan "こんにちは%s" (line))");
    replace(R"(rule "すき" fixed)", R"(rule "はいはい" fixed)");
    replace(R"(    cyan "ふーん。")", "");
    replace(R"(exit_message red "ばいばい。")", R"(exit_message red "ばいばい😀")");
    replace(R"(    magenta "またね。")", R"(    purple "またね。")");
    replace("draw_scale 2.5", "draw_scale 3");
    EXPECT_EQ(problems_of(text), (std::vector<std::string>{
                                     "2:20: this reply comes before the first line: it cannot show the line",
                                     "9:1: the pick three needs 3 replies; the rule has 2",
                                     "13:6: this keyword is never reached: \"はい\" at 9:6 is tried first, and every "
                                     "line this one matches begins with it",
                                     "15:23: '😀' (U+1F600) has no CP932 form",
                                     "20:5: 'purple' is neither a statement of a persona file nor a colour word",
                                     "21:1: idle_remarks has 3; draw_scale 3 draws 0 to 3, one remark for each: 4",
                                 }));
}

// The parts of two scripts, compared one by one: their texts by their bytes.
struct Scripts {
    const engine::PersonaScript& a;
    const engine::PersonaScript& b;

    void expect_same_text(engine::ScriptText x, engine::ScriptText y, const std::string& where) const
    {
        EXPECT_EQ(a.text(x), b.text(y)) << where;
    }

    void expect_same_reply(const engine::Reply& x, const engine::Reply& y, const std::string& where) const
    {
        EXPECT_EQ(x.colour, y.colour) << where;
        expect_same_text(x.body, y.body, where);
        EXPECT_EQ(x.arg_count, y.arg_count) << where;
        for (std::size_t i = 0; i < x.arg_count; ++i) EXPECT_EQ(x.args[i], y.args[i]) << where;
        expect_same_text(x.ending, y.ending, where);
        expect_same_text(x.flood_text, y.flood_text, where);
        EXPECT_EQ(x.flood_count, y.flood_count) << where;
    }

    void expect_same_replies(std::span<const engine::Reply> x, std::span<const engine::Reply> y,
                             const std::string& where) const
    {
        ASSERT_EQ(x.size(), y.size()) << where;
        for (std::size_t i = 0; i < x.size(); ++i) expect_same_reply(x[i], y[i], where + " " + std::to_string(i));
    }

    void expect_same_keywords(std::span<const engine::Keyword> x, std::span<const engine::Keyword> y,
                              const std::string& where) const
    {
        ASSERT_EQ(x.size(), y.size()) << where;
        for (std::size_t i = 0; i < x.size(); ++i) {
            expect_same_text(x[i].text, y[i].text, where + " " + std::to_string(i));
            EXPECT_EQ(x[i].length, y[i].length) << where << " " << i;
        }
    }

    void expect_same() const
    {
        expect_same_replies(a.greetings, b.greetings, "greetings");
        expect_same_text(a.prompt, b.prompt, "prompt");
        expect_same_keywords({&a.special_name, 1}, {&b.special_name, 1}, "special_name");
        expect_same_reply(a.special_name_reply, b.special_name_reply, "special_name_reply");
        expect_same_reply(a.default_name_reply, b.default_name_reply, "default_name_reply");
        EXPECT_EQ(a.draw_scale, b.draw_scale);
        ASSERT_EQ(a.rules.size(), b.rules.size());
        for (std::size_t r = 0; r < a.rules.size(); ++r) {
            expect_same_keywords(a.rules[r].keywords, b.rules[r].keywords, "rule " + std::to_string(r));
            EXPECT_EQ(a.rules[r].pick, b.rules[r].pick) << "rule " << r;
            expect_same_replies(a.rules[r].replies, b.rules[r].replies, "rule " + std::to_string(r));
        }
        expect_same_keywords(a.exit_words, b.exit_words, "exit_words");
        expect_same_reply(a.exit_message, b.exit_message, "exit_message");
        expect_same_keywords(a.quit_keys, b.quit_keys, "quit_keys");
        expect_same_reply(a.quit_question, b.quit_question, "quit_question");
        expect_same_text(a.answer_prompt, b.answer_prompt, "answer_prompt");
        expect_same_replies(a.farewells, b.farewells, "farewells");
        expect_same_replies(a.idle_remarks, b.idle_remarks, "idle_remarks");
    }
};

TEST(PersonaFile, TheBuiltInPersonasReadBackTheSame)
{
    for (const engine::PersonaScript* builtin : {&personas::adult::script, &personas::baby::script}) {
        const std::string text = persona_file::file_text(*builtin, "a built-in persona");
        PersonaFile file;
        ASSERT_TRUE(file.read(text)) << (file.problems().empty() ? "" : file.problems()[0].message);
        Scripts{file.script(), *builtin}.expect_same();
        EXPECT_EQ(persona_file::file_text(file.script(), "a built-in persona"), text);
    }
}

TEST(PersonaFile, AnyBytesReadBackAsTheyWere)
{
    // Every byte value in a body, lone lead bytes and pairs that are no
    // character included, and a pair the table gives back as another.
    std::string body;
    for (int b = 1; b < 256; ++b) body += static_cast<char>(b);
    body += "\x87\x90\x81\xe0\x82";  // ≒ twice (NEC's and JIS's), then a lead byte at the end
    engine::PersonaScript s = personas::baby::script;
    const std::string texts = std::string(s.texts) + body;
    engine::Reply greeting = s.greetings[0];
    greeting.body = {static_cast<std::uint32_t>(s.texts.size()), static_cast<std::uint32_t>(body.size())};
    s.texts = texts;
    s.greetings = {&greeting, 1};
    PersonaFile file;
    ASSERT_TRUE(file.read(persona_file::file_text(s, "bytes")));
    ASSERT_EQ(file.script().greetings.size(), 1u);
    EXPECT_EQ(file.script().text(file.script().greetings[0].body), body);
}

TEST(PersonaFile, FilesOfAnySizeAndContentGiveProblemsOrAScript)
{
    std::mt19937 random(20261220);
    auto random_bytes = [&](std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(random());
        return s;
    };
    // Too large: told once, at once.
    EXPECT_EQ(problems_of(random_bytes(10 << 20)),
              std::vector<std::string>{"1:1: the file is larger than 1048576 bytes, the most a persona file may be"});
    // Just small enough: problems, each with its place.
    PersonaFile file;
    EXPECT_FALSE(file.read(random_bytes(persona_file::max_file_size)));
    EXPECT_GT(file.problems().size(), 100u);
    // One line of a megabyte; a body of nearly as much, which is run.
    EXPECT_FALSE(file.read(std::string(persona_file::max_file_size, 'x')));
    const std::string big = std::string(900000, 'y');
    std::string text = sound;
    text.replace(text.find("ふむ。"), std::string("ふむ。").size(), big);
    ASSERT_TRUE(file.read(text));
    EXPECT_NE(tests::converse(file.script(), "ペギ\n"_s, 0, 0).output.find(big), std::string::npos);
    // Lines ended by a CR alone, as old editors end them: the same persona.
    std::string lone_cr = sound;
    std::replace(lone_cr.begin(), lone_cr.end(), '\n', '\r');
    EXPECT_TRUE(file.read(lone_cr)) << (file.problems().empty() ? "" : file.problems()[0].message);
    // Nothing but line ends, CR LF, or a byte order mark.
    EXPECT_FALSE(file.read(std::string(500000, '\n')));
    EXPECT_FALSE(file.read("\xEF\xBB\xBF"));
    std::string crlf;
    for (char c : sound) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(file.read("\xEF\xBB\xBF" + crlf));
}

std::vector<std::string> warnings_of(const std::string& text)
{
    PersonaFile file;
    std::vector<std::string> told;
    EXPECT_TRUE(file.read(text)) << (file.problems().empty() ? "" : file.problems()[0].message);
    for (const persona_file::Problem& p : file.problems())
        if (p.warning) told.push_back(std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + p.message);
    return told;
}

// What runs, but not as its author may think, is warned of at its place:
// replies the draw never picks or seldom does, counted as the engine draws;
// an argument the body has no %s for; a keyword no line can begin with.
TEST(PersonaFile, WarningsKnowTheDraw)
{
    // Each with the draw_scale that would say it: Reply 1 of a three needs draws from 7, Reply 2 from 14.
    const std::string never = "this reply is never said: no draw under draw_scale 2.5 picks it";
    const std::string first = never + "; under draw_scale 10.1 it is, with 11 idle remarks, one for each draw (see DRAWS in chatterbot-persona(5))";
    const std::string second = never + "; under draw_scale 20.1 it is, with 21 idle remarks, one for each draw (see DRAWS in chatterbot-persona(5))";
    struct Case {
        std::string text;
        std::vector<std::string> warnings;
    };
    std::string idle28 = "idle_remarks\n";
    for (int i = 0; i < 28; ++i) idle28 += "    cyan \"ふむ。\"\n";
    std::string seldom = sound.substr(0, sound.find("idle_remarks")) + idle28;
    seldom.replace(seldom.find("draw_scale 2.5"), 14, "draw_scale 27.0");
    const Case cases[] = {
        // Under 2.5 the draws are 0 to 2: a three says its last reply only.
        {sound, {"10:5: " + first, "11:5: " + second}},
        // Under 27.0 the last draw comes once in 32768; the three's replies are all said.
        {seldom, {"49:5: this reply is seldom said: 1 of the 32768 draws pick it, about 1 in 32768 turns that come to it; "
                  "under draw_scale 27.1 it is not, with 28 idle remarks, one for each draw"}},
        {with_line(10, R"(    red "はい？" (line))"),
         {"10:15: the reply shows 1 argument but its body has 0 %s: the last is never shown", "10:5: " + first,
          "11:5: " + second}},
        {with_line(9, R"(rule "は\nい", "うん" three)"),
         {"9:6: this keyword holds a line end, which no line holds: it never matches", "10:5: " + first, "11:5: " + second}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = warnings_of(c.text), want = c.warnings;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    // Errors before warnings; three or more replies that one draw_scale would
    // say are told once, at draw_scale, with that scale.
    {
        std::string baby = persona_file::file_text(personas::baby::script, "ぽにちゃん");
        baby.replace(baby.find("\ndraw_scale "), baby.find('\n', baby.find("\ndraw_scale ") + 1) - baby.find("\ndraw_scale "),
                     "\ndraw_scale 15");
        PersonaFile file;
        EXPECT_FALSE(file.read(baby));
        ASSERT_EQ(file.problems().size(), 2u);
        EXPECT_FALSE(file.problems()[0].warning);
        EXPECT_EQ(file.problems()[0].message, "idle_remarks has 26; draw_scale 15 draws 0 to 15, one remark for each: 16");
        EXPECT_TRUE(file.problems()[1].warning);
        EXPECT_EQ(file.problems()[1].message,
                  "draw_scale 15 leaves 14 replies never said; under draw_scale 20.1 every one of them is, with 21 idle "
                  "remarks, one for each draw (see DRAWS in chatterbot-persona(5))");
    }
    // A draw scale that does not read draws nothing to warn of.
    {
        PersonaFile file;
        EXPECT_FALSE(file.read(with_line(7, "draw_scale 2,5")));
        EXPECT_EQ(file.problems().size(), 1u);
    }
    // The built-in personas, written out, have none: their rarest reply is about 1 in 340.
    for (const engine::PersonaScript* builtin : {&personas::adult::script, &personas::baby::script})
        EXPECT_EQ(warnings_of(persona_file::file_text(*builtin, "a built-in persona")), std::vector<std::string>{});
    // The name in a greeting, which comes before the name is read, is an error, as the line in the name reply is.
    EXPECT_EQ(problems_of(with_line(2, R"(    cyan "こんにちは、%s。" (name))")),
              std::vector<std::string>{"2:22: this reply comes before the name is read: it cannot show the name"});
}

// example "…" beside a rule is a line the rule must answer: the check
// fails, at the example, when an earlier rule's keyword takes it or no
// rule does; the examples are written back under their rules.
TEST(PersonaFile, ExamplesReachTheirRules)
{
    std::string text = with_line(12, "    cyan \"ふーん。\"\n    example \"はいはい\"\n    example \"うん、そう\"");
    PersonaFile file;
    ASSERT_TRUE(file.read(text)) << (file.problems().empty() ? "" : file.problems()[0].message);
    ASSERT_EQ(file.examples().size(), 2u);
    EXPECT_EQ(file.examples()[1].rule, 0u);
    const std::string written = persona_file::file_text(file.script(), "t", file.examples());
    EXPECT_NE(written.find("    example \"はいはい\"\n    example \"うん、そう\"\n"), std::string::npos) << written;
    PersonaFile again;
    ASSERT_TRUE(again.read(written));
    EXPECT_EQ(persona_file::file_text(again.script(), "t", again.examples()), written);
    struct Case {
        int line;
        std::string text;
        std::string told;
    };
    const Case cases[] = {
        {14, "    magenta \"%s、すき？\" (name)\n    example \"はい、すき\"",
         "15:13: this example reaches the keyword \"はい\" at 9:6, of an earlier rule, first"},
        {14, "    magenta \"%s、すき？\" (name)\n    example \"きらい\"",
         "15:13: this example reaches no rule: it begins with none of their keywords"},
        {3, "prompt \"> \"\nexample \"はい\"", "4:1: an example belongs under the rule it is a line for"},
    };
    for (const Case& c : cases) EXPECT_EQ(problems_of(with_line(c.line, c.text)), std::vector<std::string>{c.told}) << c.text;
}

// A file with no statement, empty or comments alone, is one problem, not
// one for each part it lacks.
// The draw scale's reader gives the C++ library's own nearest double, for
// every number it takes; the web build has no floating from_chars.
TEST(PersonaFile, TheDrawScaleIsTheNearestDoubleAndWrittenShortest)
{
    auto library = [](std::string_view text) {
        double v = -1;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
        return error == std::errc{} && end == text.data() + text.size() ? v : -1;
    };
    for (const char* text : {"35.1", "25.1", "0", "0.0", "20", "20.", ".5", "007.50", "32767.999999999", "0.1",
                             "2.5e1", "251E-1", "1e22", "1e-7", "0.000000000000000000001", "123456789012345",
                             "1.23456789012345", "-1", "-0.5", "3e+2", "9.99999999999999e-8"}) {
        double v = -2;
        ASSERT_TRUE(persona_file::read_decimal(text, v)) << text;
        EXPECT_EQ(v, library(text)) << text;
    }
    std::mt19937_64 random(20261220);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 15);
        std::string text = std::to_string(random() % 10 + 1);
        while (static_cast<int>(text.size()) < digits) text += static_cast<char>('0' + random() % 10);
        text.insert(random() % (text.size() + 1), ".");
        if (random() % 4 == 0) text += "e" + std::to_string(static_cast<int>(random() % 11) - 6);
        double v = -2;
        ASSERT_TRUE(persona_file::read_decimal(text, v)) << text;
        ASSERT_EQ(v, library(text)) << text;
        const std::string written = persona_file::written_decimal(v);
        ASSERT_EQ(library(written), v) << text << " written " << written;
        ASSERT_LE(written.size(), std::string_view(text).size() + 6) << text << " written " << written;
    }
    for (const char* text : {"", ".", "-", "e5", "1e", "1e+", "2,5", "1.2.3", "+1", " 1", "1 ", "inf", "nan",
                             "0x10", "1234567890123456", "1e-30", "1.5x"}) {
        double v = -2;
        EXPECT_FALSE(persona_file::read_decimal(text, v)) << text;
    }
}

TEST(PersonaFile, AFileWithNoStatementIsOneProblem)
{
    const std::vector<std::string> one = {
        "1:1: the file holds no persona: it has no statement (chatterbot --dump baby writes one to start from)"};
    for (const std::string text : {"", "\n\n", "# a persona, some day\n\n   # more\n", "\xEF\xBB\xBF"})
        EXPECT_EQ(problems_of(text), one) << text;
}

// Saved as Shift_JIS, as a Japanese editor may save it: read as its UTF-8
// twin, the same script, the same conversation; a file CP932 cannot read
// either is told as not UTF-8, as before.
TEST(PersonaFile, AShiftJisFileReadsAsItsUtf8Twin)
{
    for (const engine::PersonaScript* builtin : {&personas::adult::script, &personas::baby::script}) {
        const std::string utf8 = persona_file::file_text(*builtin, "a built-in persona");
        const std::string sjis = tests::recode(utf8, "UTF-8", "CP932");
        ASSERT_NE(sjis, utf8);
        PersonaFile a, b;
        ASSERT_TRUE(a.read(utf8));
        ASSERT_TRUE(b.read(sjis)) << (b.problems().empty() ? "" : b.problems()[0].message);
        EXPECT_EQ(persona_file::file_text(b.script(), "a built-in persona"), utf8);
        const std::string input = tests::random_conversation(3, 200);
        EXPECT_EQ(tests::converse(b.script(), input, 12, 34).output, tests::converse(a.script(), input, 12, 34).output);
    }
    // A byte that is neither, in a file that is Shift_JIS up to it: told
    // once, at that byte, as its line and its column of characters.
    const std::string sjis = tests::recode(sound, "UTF-8", "CP932");
    EXPECT_EQ(problems_of(sjis + "\x82"), std::vector<std::string>{"25:1: neither UTF-8 nor Shift_JIS: the byte 0x82"});
    std::string stray = sjis;
    stray.insert(stray.find(tests::recode("はい？", "UTF-8", "CP932")) + 2, "\x80");  // after は, on line 10
    EXPECT_EQ(problems_of(stray), std::vector<std::string>{"10:11: neither UTF-8 nor Shift_JIS: the byte 0x80"});
}

// Both example personas, the one with English comments and the one with
// Japanese: sound, every reply said, every example line reaching its rule;
// and the same persona.
TEST(PersonaFile, TheExamplePersonasAreSound)
{
    std::string scripts[2];
    for (int i = 0; i < 2; ++i) {
        const std::string name = i == 0 ? "mike.persona" : "mike.ja.persona";
        std::ifstream in(SOURCE_DIR "/personas/examples/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        PersonaFile file;
        EXPECT_TRUE(file.read(text)) << name;
        EXPECT_EQ(file.problems().size(), 0u) << name << ": " << (file.problems().empty() ? "" : file.problems()[0].message);
        scripts[i] = persona_file::file_text(file.script(), "");
    }
    EXPECT_EQ(scripts[0], scripts[1]);
}

}  // namespace

// A transcript held again in-process, as --test holds it: the built-in
// persona's own conversation holds with no difference; a reply changed in
// the transcript is told at its line, with what answered the turn, in
// either language; and the update puts the persona's reply back.
TEST(PersonaFile, ATranscriptIsHeldAgainInProcess)
{
    using namespace persona_file;
    const engine::PersonaScript& script = personas::adult::script;
    // The persona's own words for three lines, kept as --record keeps them.
    class Recorder final : public engine::MemoryHost {
    public:
        explicit Recorder(std::vector<std::string> lines) : MemoryHost("", 12, 34, 56), lines_(std::move(lines)) {}
        std::size_t read_input(char* into, std::size_t room) override
        {
            said();
            const std::string line = next_ < lines_.size() ? lines_[next_++] : "";
            text += transcript_line(true, line);
            const std::size_t n = std::min(room, line.size());  // each line whole: they are short
            std::copy_n(line.data(), n, into);
            return n;
        }
        void said()
        {
            if (!output.empty()) text += transcript_line(false, output);
            output.clear();
        }
        std::string text = "start 12:34:56\n";

    private:
        std::vector<std::string> lines_;
        std::size_t next_ = 0;
    } recorder({"たろう\n"_s, "ばか\n"_s, "おわり\n"_s});
    engine::run_conversation(script, recorder);
    recorder.said();
    const std::string& text = recorder.text;

    auto replayed = [&](const std::string& transcript, const messages::Catalogue* language) {
        Transcript t;
        std::vector<Problem> problems;
        EXPECT_TRUE(read_transcript(transcript, t, problems)) << (problems.empty() ? "" : problems[0].message);
        const TurnNames names("adult", script, nullptr);
        Replay replay(t, "t", names, language);
        engine::run_conversation(script, replay);
        replay.finish();
        return std::tuple(replay.difference_count(), replay.differences(), updated_transcript(transcript, replay.now_said()));
    };
    EXPECT_EQ(std::get<0>(replayed(text, nullptr)), 0) << text;

    // The reply to ばか, changed.
    const std::size_t typed = text.find("typed \"ばか\\n\"\n");
    ASSERT_NE(typed, std::string::npos) << text;
    const std::size_t reply = text.find('\n', typed) + 1, reply_end = text.find('\n', reply) + 1;
    const std::string line = std::to_string(std::count(text.begin(), text.begin() + static_cast<long>(reply), '\n') + 1);
    std::string changed = text;
    changed.replace(reply, reply_end - reply, "said \"\\e[31mちがう\\e[m\\n\"\n");
    const auto [count, told, updated] = replayed(changed, nullptr);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].rfind("t:" + line + ": the persona says otherwise, by turn 2, draw ", 0), 0u) << told[0];
    EXPECT_EQ(told[1], "t:" + line + ":   recorded: red \"ちがう\" \"\\n\"");
    EXPECT_EQ(updated, text);
    const auto [japanese_count, in_japanese, ignored] = replayed(changed, messages::catalogue_for("ja"));
    ASSERT_EQ(in_japanese.size(), 3u);
    EXPECT_EQ(in_japanese[1], "t:" + line + ":   記録:     red \"ちがう\" \"\\n\"");
}
