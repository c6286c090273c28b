// The engine in-process, on a small script of the tests' own: the generator,
// the draw and the bands over every value, matching, choice, rendering, the
// three reads and the ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "engine/check.hpp"
#include "engine/conversation.hpp"
#include "engine/notation.hpp"
#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "cp932/literal.hpp"

namespace {

using namespace engine;
using namespace engine::notation;
using tests::converse;
using tests::reply_to;

// clang-format off
constexpr notation::Reply test_greetings[] = {cyan("hello"_sj), green("name?"_sj)};
constexpr std::array<notation::Rule, 6> test_rules = {{
    {{"fix"_sj}, fixed, {red("fixed %s"_sj, line)}},
    {{"thr"_sj}, three, {red("three-1"_sj), red("three-2"_sj), red("three-3"_sj)}},
    {{"wid"_sj}, three_wide, {red("wide-1"_sj), red("wide-2"_sj), red("wide-3"_sj)}},
    {{"fou"_sj}, four, {red("four-1"_sj), red("four-2"_sj), red("four-3"_sj), red("four-4"_sj)}},
    {{"つまんない"_sj, "long"_sj}, fixed, {blue("first"_sj)}},
    {{"つまん"_sj, "echo"_sj}, fixed, {yellow("[%s|%s|%s]"_sj, line, name, line)}},
}};
constexpr notation::Keyword test_exit_words[] = {"bye"_sj};
constexpr notation::Keyword test_quit_keys[] = {"Q"_sj, "Ｑ"_sj, "q"_sj};
constexpr notation::Reply test_farewells[] = {ending(magenta("so long"_sj), " /\n"), ending(magenta("end"_sj), " /")};
constexpr std::array<notation::Reply, 36> test_idle = [] {
    std::array<notation::Reply, 36> idle{};
    for (auto& r : idle) r = cyan("idle %s"_sj, line);
    idle[35] = flood(cyan("flood!"_sj), "<~>"_sj, 1579);
    return idle;
}();
// clang-format on

constexpr notation::Script written = {
    .greetings = test_greetings,
    .prompt = "]] ",
    .special_name = "ペギ"_sj,
    .special_name_reply = ending(red("special"_sj), ""),
    .default_name_reply = ending(cyan("hi %s."_sj, name), " "),
    .draw_scale = 35.1,
    .rules = test_rules,
    .exit_words = test_exit_words,
    .exit_message = red("gone"_sj),
    .quit_keys = test_quit_keys,
    .quit_question = cyan("quit? (Y/N)"_sj),
    .answer_prompt = "]]",
    .farewells = test_farewells,
    .idle_remarks = test_idle,
};
constexpr PersonaScript test_script = compiled<written>;
static_assert(script_is_sound(test_script));

// Keywords of one byte among longer ones that begin with it, before and
// after them, for the rules' index.
// clang-format off
constexpr std::array<notation::Rule, 4> one_byte_rules = {{
    {{"xy"_sj, "b"_sj}, fixed, {red("1"_sj)}},
    {{"x"_sj}, fixed, {red("2"_sj)}},
    {{"xz"_sj, "b"_sj}, fixed, {red("3"_sj)}},
    {{"ｱｲ"_sj, "ｱ"_sj, "ｱｳ"_sj}, fixed, {red("4"_sj)}},
}};
// clang-format on
constexpr notation::Script with_one_byte_keywords = [] {
    notation::Script w = written;
    w.rules = one_byte_rules;
    return w;
}();
constexpr PersonaScript one_byte_script = compiled<with_one_byte_keywords>;

// A reply's body, as the maps below count them.
std::string_view body_of(const engine::Reply& r) { return test_script.text(r.body); }

const std::string greeting = "\x1b[36mhello\x1b[m\n\x1b[32mname?\x1b[m\n]] ";

std::string idle(std::string_view line) { return "\x1b[36midle " + std::string(line) + "\x1b[m\n"; }

// --- Generator, draw and band -----------------------------------------------

TEST(Generator, GivesTheKnownValuesAfterSeedsOneAndZero)
{
    for (auto [seed, expected] : std::map<int, std::array<int, 6>>{
             {1, {41, 18467, 6334, 26500, 19169, 15724}}, {0, {38, 7719, 21238, 2437, 8855, 11797}}}) {
        Generator g;
        seed_random(g, static_cast<std::uint16_t>(seed));
        for (int value : expected) EXPECT_EQ(next_random(g), value) << "seed " << seed;
    }
}

TEST(Draw, AgreesWithTheIntegerQuotientForEveryValue)
{
    std::map<int, int> adult, baby;
    for (int r = 0; r <= 32767; ++r) {
        ASSERT_EQ(draw_for(r, 35.1), r * 351 / 327670) << r;
        ASSERT_EQ(draw_for(r, 25.1), r * 251 / 327670) << r;
        ++adult[draw_for(r, 35.1)];
        ++baby[draw_for(r, 25.1)];
    }
    EXPECT_EQ(adult.size(), 36u);
    EXPECT_EQ(adult[35], 94);
    EXPECT_EQ(adult[0], 934);
    EXPECT_EQ(adult[2], 933);
    EXPECT_EQ(baby.size(), 26u);
    EXPECT_EQ(baby[25], 131);
    EXPECT_EQ(baby[0], 1306);
    EXPECT_EQ(baby[1], 1305);
    EXPECT_EQ(draw_for(32673, 35.1), 34);
    EXPECT_EQ(draw_for(32674, 35.1), 35);
    EXPECT_EQ(draw_for(32636, 25.1), 24);
    EXPECT_EQ(draw_for(32637, 25.1), 25);
}

TEST(Draw, SeedZeroGivesTheKnownDraws)
{
    for (auto [scale, expected] : std::map<double, std::array<int, 10>>{
             {35.1, {0, 8, 22, 2, 9, 12, 8, 34, 11, 32}}, {25.1, {0, 5, 16, 1, 6, 9, 6, 24, 8, 23}}}) {
        Generator g;
        seed_random(g, 0);
        for (int d : expected) EXPECT_EQ(next_draw(g, scale), d) << scale;
    }
}

// The generator's values (0 to 32767) that give draw d under a scale of
// `tenths` tenths, by the integer form of the draw (Draw's test above):
// r * tenths / 327670, truncated, so r from ceil(d * 327670 / tenths) up to
// the next draw's.
int values_giving(int d, int tenths)
{
    auto first = [&](long long draw) { return std::min<long long>(32768, (draw * 327670 + tenths - 1) / tenths); };
    return static_cast<int>(first(d + 1) - first(d));
}

// What each reply of each pick is said in, over the generator's values,
// by the integer forms of the bands (a three's draw / 10, a wide three's
// draw * 11 / 100, a four's draw * 3 / 20) and the rule that band n says
// Reply n while there is one before the last, and every other band the
// last.
std::map<std::string, int> shares_by_formula(int tenths)
{
    std::map<std::string, int> shares;
    for (int d = 0; d <= tenths / 10; ++d) {
        const int n = values_giving(d, tenths);
        auto say = [&](const char* pick, int band, int replies) {
            const int reply = band >= 1 && band < replies ? band : replies;
            shares[std::string(pick) + "-" + std::to_string(reply)] += n;
        };
        say("three", d / 10, 3);
        say("wide", d * 11 / 100, 3);
        say("four", d * 3 / 20, 4);
    }
    return shares;
}

// The shares the engine gives, over the generator's values.
std::map<std::string, int> shares_by_engine(double scale)
{
    std::map<std::string, int> shares;
    for (int r = 0; r <= 32767; ++r) {
        const int draw = draw_for(r, scale);
        for (const engine::Rule* rule : {&test_script.rules[1], &test_script.rules[2], &test_script.rules[3]})
            ++shares[std::string(body_of(choose_reply(*rule, draw)))];
    }
    return shares;
}

TEST(Band, AgreesWithTheIntegerFormsAndPicksTheReplies)
{
    for (int r = 0; r <= 32767; ++r) {
        int draw = draw_for(r, 35.1);
        ASSERT_EQ(band_for(Pick::Three, draw), draw / 10);
        ASSERT_EQ(band_for(Pick::ThreeWide, draw), draw * 11 / 100);
        ASSERT_EQ(band_for(Pick::Four, draw), draw * 3 / 20);
    }
    // Each reply's share over the 32768 generator values, as the formula has it.
    EXPECT_EQ(shares_by_engine(35.1), shares_by_formula(351));
    EXPECT_EQ(shares_by_formula(351)["three-3"], 14098);  // one figure written out, to hold the formula too
    EXPECT_EQ(body_of(choose_reply(test_script.rules[0], 35)), "fixed %s");
}

TEST(Band, OverTheBabyRangeGivesItsShares)
{
    EXPECT_EQ(shares_by_engine(25.1), shares_by_formula(251));
    EXPECT_EQ(shares_by_formula(251)["four-2"], 7833);
    EXPECT_EQ(body_of(choose_reply(test_script.rules[2], 25)), "wide-2");
    EXPECT_EQ(body_of(choose_reply(test_script.rules[2], 18)), "wide-1");
}

// --- Matching and rendering -------------------------------------------------

TEST(Matching, ComparesTheStartOfTheTextOnly)
{
    const engine::Keyword& k = test_script.rules[5].keywords[0];
    ASSERT_EQ(test_script.text(k.text), "つまん"_sj);
    EXPECT_TRUE(keyword_matches(test_script, k, "つまん"_s));
    EXPECT_TRUE(keyword_matches(test_script, k, "つまんねえ"_s));
    EXPECT_FALSE(keyword_matches(test_script, k, "つま"_s));
    EXPECT_FALSE(keyword_matches(test_script, k, " つまん"_s));
    EXPECT_FALSE(keyword_matches(test_script, k, "ああつまん"_s));
    EXPECT_FALSE(keyword_matches(test_script, k, ""));
    EXPECT_EQ(k.length, 6);
}

// The rule a line reaches through the rules' index is the first, in rule
// then keyword order, whose keyword the line begins with: the index is
// held to a plain scan of every rule, over lines made of the keywords' own
// beginnings (one byte, two, whole, and more after them), both personas'.
TEST(Matching, TheRulesIndexFindsTheRuleTheRulesInOrderGive)
{
    auto scanned = [](const PersonaScript& s, std::string_view line, std::size_t& keyword) -> const engine::Rule* {
        for (const engine::Rule& rule : s.rules)
            for (std::size_t k = 0; k < keyword_count(rule); ++k)
                if (keyword_matches(s, rule.keywords[k], line)) return keyword = k, &rule;
        return nullptr;
    };
    for (const PersonaScript* s : {&personas::adult::script, &personas::baby::script, &test_script, &one_byte_script}) {
        ASSERT_TRUE(rule_index_is_true(*s));
        std::vector<std::string> lines = {"", "\n", "x", "xy", "xz", "xa", "b", "bb", "\x81", "\xff\xff", "ｱ"_s, "ｱｳ"_s};
        for (const engine::Rule& rule : s->rules)
            for (std::size_t k = 0; k < keyword_count(rule); ++k) {
                const std::string bytes(s->text(rule.keywords[k].text));
                for (std::size_t n = 1; n <= bytes.size() + 1; ++n) lines.push_back(bytes.substr(0, n) + "あ"_s);
                lines.push_back(bytes.substr(0, 1));
            }
        for (const std::string& line : lines) {
            std::size_t by_index = 99, by_scan = 99;
            EXPECT_EQ(find_rule(*s, line, &by_index), scanned(*s, line, by_scan)) << line;
            if (by_scan != 99) {
                EXPECT_EQ(by_index, by_scan) << line;
            }
        }
    }
    // An index that is not the rules' is the script's fault, told alone.
    PersonaScript s = test_script;
    std::vector<engine::KeywordPlace> places(s.rule_index.places.begin(), s.rule_index.places.end());
    std::swap(places.front(), places.back());
    s.rule_index.places = places;
    std::vector<Fault> told;
    check_script(s, [&](const Finding& f) { told.push_back(f.fault); });
    EXPECT_EQ(told, std::vector<Fault>{Fault::rule_index_untrue});
}

// A reply is written from its texts as they lie: its colour's sequence
// before its body, the reset after it, then its ending.  A script whose
// replies lie otherwise is the script's fault, told alone.
TEST(Soundness, ARepliesTextsLieAsTheyAreWritten)
{
    const PersonaScript& s = test_script;
    const engine::Reply& r = s.rules[5].replies[0];
    EXPECT_EQ(s.text(written_text(r)), std::string("\x1b[33m") + std::string(s.text(r.body)) + "\x1b[m" +
                                           std::string(s.text(r.ending)));
    struct Case {
        const char* what;
        void (*change)(engine::Reply&);
    };
    const Case cases[] = {
        {"another colour", [](engine::Reply& g) { g.colour = engine::Colour::red; }},
        {"a body one byte on", [](engine::Reply& g) { ++g.body.at; }},
        {"an ending elsewhere", [](engine::Reply& g) { g.ending.at = 0; }},
    };
    for (const Case& c : cases) {
        PersonaScript changed = s;
        engine::Reply first = s.greetings[0];
        c.change(first);
        changed.greetings = {&first, 1};
        std::vector<Fault> told;
        check_script(changed, [&](const Finding& f) { told.push_back(f.fault); });
        EXPECT_EQ(told, std::vector<Fault>{Fault::reply_not_laid_out}) << c.what;
    }
}

TEST(Rendering, EchoesTheUsersPercentSignsAsTyped)
{
    tests::FakeHost host("", 0, 0);
    engine::Output out(host);
    render_reply(out, test_script, test_script.rules[5].replies[0], "%s%d", "%s");
    out.write();
    EXPECT_EQ(host.output, "\x1b[33m[%s%d|%s|%s%d]\x1b[m\n");
}

TEST(Rendering, TheFloodComesBeforeTheClearAndTheReply)
{
    std::string r = reply_to(test_script, "nothing", 35);
    std::string flood_copies;
    for (int i = 0; i < 1579; ++i) flood_copies += "<~>";
    EXPECT_EQ(r, flood_copies + "\x1b[2J\x1b[36mflood!\x1b[m\n");
}

// --- Soundness ----------------------------------------------------------------

TEST(Soundness, ATextOutsideTheScriptsTextsIsToldAlone)
{
    const auto size = static_cast<std::uint32_t>(test_script.texts.size());
    struct Case {
        ScriptText flood_text;
        std::uint8_t keyword_length;
        bool sound;
    };
    const Case cases[] = {
        {{size - 2, 2}, 3, true},   // the last two bytes
        {{size, 0}, 3, true},       // nothing, just past them
        {{size - 2, 3}, 3, false},  // one byte past them
        {{~0u, 2}, 3, false},       // far past them, as the sum would wrap
        {{0, 2}, 2, false},         // a keyword that compares less than its text
    };
    for (const Case& c : cases) {
        PersonaScript s = test_script;
        std::array<engine::Reply, 36> idle;
        std::copy(s.idle_remarks.begin(), s.idle_remarks.end(), idle.begin());
        idle[3].flood_text = c.flood_text;
        s.idle_remarks = idle;
        engine::Keyword exit_word = s.exit_words[0];  // "bye"
        exit_word.length = c.keyword_length;
        s.exit_words = {&exit_word, 1};
        std::vector<Fault> told;
        check_script(s, [&](const Finding& f) {
            if (!is_warning(f.fault)) told.push_back(f.fault);  // the draw's warnings are others'
        });
        if (c.sound)
            EXPECT_EQ(told, std::vector<Fault>{}) << c.flood_text.at;
        else
            EXPECT_EQ(told, std::vector<Fault>{Fault::text_outside_texts}) << c.flood_text.at;
    }
}

// --- A whole conversation ---------------------------------------------------

TEST(Conversation, GreetsReadsTheNameAndAnswersTheRestOfItsLine)
{
    auto o = converse(test_script, "\n\n  たろう\nfix it\n");
    EXPECT_EQ(o.output, greeting + "\x1b[36mhi たろう.\x1b[m " + idle("") + "]] " +
                            "\x1b[31mfixed fix it\x1b[m\n]] \n");
    EXPECT_EQ(o.status, status_end_of_input);

    // More words on the name line: the rest, with its blank, is turn 1.
    o = converse(test_script, "たろう です\n");
    EXPECT_EQ(o.output, greeting + "\x1b[36mhi たろう.\x1b[m " + idle(" です") + "]] \n");
}

TEST(Conversation, TheSpecialNameIsMatchedByItsFirstFourBytes)
{
    EXPECT_EQ(converse(test_script, "ペギ子\n"_s).output, greeting + "\x1b[31mspecial\x1b[m" + idle("") + "]] \n");
    EXPECT_EQ(converse(test_script, "ペ\n"_s).output, greeting + "\x1b[36mhi " + "ペ"_s + ".\x1b[m " + idle("") + "]] \n");
}

TEST(Conversation, RulesComeInOrderAndBeforeExitWordsAndQuitKeys)
{
    const PersonaScript& s = test_script;
    EXPECT_EQ(reply_to(s, "つまんないよ"_s, 3), "\x1b[34mfirst\x1b[m\n");
    EXPECT_EQ(reply_to(s, "つまんねえ"_s, 3), "\x1b[33m[つまんねえ|たろう|つまんねえ]\x1b[m\n"_s);
    EXPECT_EQ(reply_to(s, "longer"_s, 3), "\x1b[34mfirst\x1b[m\n");
    EXPECT_EQ(reply_to(s, "echo bye q"_s, 3), "\x1b[33m[echo bye q|たろう|echo bye q]\x1b[m\n"_s);
    EXPECT_EQ(reply_to(s, " fix"_s, 3), idle(" fix"));
    EXPECT_EQ(reply_to(s, "fi"_s, 3), idle("fi"));
    EXPECT_EQ(reply_to(s, "f"_s, 3), idle("f"));
    EXPECT_EQ(reply_to(s, "ｑ"_s, 3), idle("ｑ"_s));
    EXPECT_EQ(find_rule(s, "つまんない"_sj), &s.rules[4]);
    EXPECT_EQ(find_rule(s, "つまん"_sj), &s.rules[5]);
    EXPECT_EQ(find_rule(s, "つま"_sj), nullptr);
    EXPECT_EQ(find_rule(s, ""), nullptr);
}

TEST(Conversation, AnExitWordEndsWithTheMessageAndTheBell)
{
    auto o = converse(test_script, "たろう\nbyebye\nfix\n");
    EXPECT_EQ(o.output, greeting + "\x1b[36mhi たろう.\x1b[m " + idle("") + "]] \x1b[31mgone\x1b[m\n\x07");
    EXPECT_EQ(o.status, status_ended);
}

TEST(Conversation, EveryQuitAnswer)
{
    const std::string start = greeting + "\x1b[36mhi たろう.\x1b[m " + idle("") + "]] ";
    const std::string question = "\x1b[36mquit? (Y/N)\x1b[m\n]]";
    const std::string farewell = "\x1b[35mso long\x1b[m /\n\x1b[35mend\x1b[m /";
    struct Case {
        std::string input;
        std::string output;
        int status;
    };
    const Case cases[] = {
        {"y\n", question + farewell, status_ended},
        {"Y\n", question + farewell, status_ended},
        {"yes please\n", question + farewell, status_ended},
        // No and Enter: the prompt, at once an idle remark for the empty rest, the prompt again.
        {"n\nfix\n", question + "]] " + idle("") + "]] \x1b[31mfixed fix\x1b[m\n]] \n", status_end_of_input},
        // No and more letters: they are the next line.
        {"nfix\n", question + "]] \x1b[31mfixed fix\x1b[m\n]] \n", status_end_of_input},
        // Enter alone: the line end was the answer; the next line is waited for.
        {"\nfix\n", question + "]] \x1b[31mfixed fix\x1b[m\n]] \n", status_end_of_input},
        // The full-width Ｙ: its first byte is no yes, its second, "x", is the next line.
        {"Ｙ\n"_s, question + "]] " + idle("x") + "]] \n", status_end_of_input},
        // End of input at the answer.
        {"", question + "\n", status_end_of_input},
    };
    for (std::string_view quit : {"q"_s, "Quit"_s, "quit"_s, "Ｑ"_s}) {
        for (const Case& c : cases) {
            auto o = converse(test_script, "たろう\n" + std::string(quit) + "\n" + c.input);
            EXPECT_EQ(o.output, start + c.output) << quit << " / " << c.input;
            EXPECT_EQ(o.status, c.status) << quit << " / " << c.input;
        }
    }
}

TEST(Conversation, EndOfInputAtEachRead)
{
    // At the name: nothing but white space.
    auto o = converse(test_script, " \n\t\n");
    EXPECT_EQ(o.output, greeting + "\n");
    EXPECT_EQ(o.status, status_end_of_input);
    // A name with no line end, then no line.
    o = converse(test_script, "たろう");
    EXPECT_EQ(o.output, greeting + "\x1b[36mhi たろう.\x1b[m \n");
    // A last line without its LF is still answered.
    o = converse(test_script, "たろう\nfix");
    EXPECT_EQ(o.output, greeting + "\x1b[36mhi たろう.\x1b[m " + idle("") + "]] \x1b[31mfixed fix\x1b[m\n]] \n");
    EXPECT_EQ(o.status, status_end_of_input);
}

TEST(Conversation, AnOverlongLineKeepsWholeCharactersWithin255Bytes)
{
    const std::string kana = "あ"_s;  // two bytes
    struct Case {
        std::string line;
        std::string kept;
    };
    const Case cases[] = {
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(300, 'a'), std::string(255, 'a')},
        // 254 bytes and a double-byte character: it does not fit, and goes.
        {std::string(254, 'a') + kana + "zz", std::string(254, 'a')},
        // 253 bytes and a double-byte character: it fits.
        {std::string(253, 'a') + kana + "zz", std::string(253, 'a') + kana},
    };
    for (const Case& c : cases) {
        auto o = converse(test_script, "たろう\n" + c.line + "\nfix\n");
        EXPECT_NE(o.output.find(idle(c.kept) + "]] \x1b[31mfixed fix\x1b[m"), std::string::npos) << c.line.size();
    }
}

TEST(Conversation, AnOverlongNameKeepsWholeCharactersWithin127Bytes)
{
    const std::string kana = "あ"_s;
    struct Case {
        std::string name;
        std::string kept;
    };
    const Case cases[] = {
        {std::string(127, 'n'), std::string(127, 'n')},
        {std::string(500, 'n'), std::string(127, 'n')},
        {std::string(126, 'n') + kana, std::string(126, 'n')},
        {std::string(125, 'n') + kana + kana, std::string(125, 'n') + kana},
    };
    for (const Case& c : cases) {
        // The blank that ends the word stays for turn 1.
        auto o = converse(test_script, c.name + " rest\n");
        EXPECT_EQ(o.output, greeting + "\x1b[36mhi " + c.kept + ".\x1b[m " + idle(" rest") + "]] \n") << c.name.size();
    }
}

}  // namespace
