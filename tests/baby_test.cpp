// ぽにちゃん's script through the engine in-process: the name replies, the
// rules and idle remarks as (line, draw, expected reply) cases, the ways out.
#include <gtest/gtest.h>

#include <string>

#include "engine/conversation.hpp"
#include "fake_host.hpp"
#include "personas/baby/script.hpp"

namespace {

using personas::baby::script;
using tests::converse;
using tests::reply_to;

using namespace tests;  // the expected replies: red("…"_s) and the rest

// Each whole output compared below begins with this greeting and the prompt, trailing space
// included.
const std::string greeting = cyan("ばぶー。（お名前は？）"_s) + "]] ";

using Case = tests::ReplyCase;

// clang-format off
const Case cases[] = {
    {"ぽにちゃん"_s, 0, cyan("は～い！"_s)},
    {"ぽにちゃんだよ"_s, 25, cyan("は～い！"_s)},
    {"？"_s, 0, cyan("あぱ？"_s)},
    {"？"_s, 9, cyan("あぱ？"_s)},
    {"？"_s, 10, red("？ "_s)},
    {"？"_s, 19, red("？ "_s)},
    {"？"_s, 20, yellow("．．．．"_s)},
    {"？"_s, 25, yellow("．．．．"_s)},
    {"?"_s, 3, green("あばば。"_s)},
    {"すきだよ"_s, 0, magenta("......だーだ。"_s)},
    {"すきだよ"_s, 6, magenta("......だーだ。"_s)},
    {"すきだよ"_s, 7, cyan("すきだよ？"_s)},
    {"すきだよ"_s, 13, cyan("すきだよ？"_s)},
    {"すきだよ"_s, 14, red("ぴゃ？"_s)},
    {"すきだよ"_s, 20, red("るぷぅ？"_s)},
    {"すきだよ"_s, 25, red("るぷぅ？"_s)},
    {"あなたがすき"_s, 16, cyan("ばぶ～。"_s)},
    {""_s, 17, cyan("．．．．．"_s)},
    {"おまえ"_s, 0, cyan("へ。"_s)},
    {"はい"_s, 5, cyan("ふぁぁ～。"_s)},
    {"いやだ"_s, 20, red("あ”ぅ。"_s)},
    {"あれれ"_s, 25, cyan("あああああ、あー？　(ｷﾞﾑﾚ)"_s)},
    {"えっちね"_s, 10, red("えっちね？　ぶぶう。"_s)},
    {"するよ"_s, 20, red("するよだとぉ？"_s)},
    {"つまらない"_s, 20, red("すうすう．．．"_s)},
    {"まいった"_s, 3, cyan("きゃっきゃっ。"_s)},
    {"すごい"_s, 10, cyan("はーぃ。"_s)},
    {"違う"_s, 3, red("び～～！"_s)},
    {"死"_s, 3, red("びーーーー"_s)},
    {"hello"_s, 25, red("だーだー"_s)},
    {"hello"_s, 24, red("きゃっきゃっ。"_s)},
    {"hello"_s, 0, cyan("ばぁ？"_s)},
    {"hello"_s, 5, cyan("すうすう....."_s)},
    {"hello"_s, 20, cyan("う、うぇう゛。"_s)},
    {"ｑ"_s, 8, cyan("はーぃ。"_s)},
};
// clang-format on

TEST(BabyScript, EachLineAndDrawGetsItsReply)
{
    // No name is passed, unlike in the adult cases. Draws sit on both edges of a reply's range: ？
    // gives あぱ？ at 0 and 9, the red reply at 10 and 19, and the yellow one at 20 and 25.
    for (const Case& c : cases) EXPECT_EQ(reply_to(script, c.line, c.draw), c.reply) << "draw " << c.draw;
}

TEST(BabyScript, TheNameIsNeverShown)
{
    // Holds the first turn's remark, the next prompt and the newline written at the end of input,
    // so each expectation below covers the output to its last byte.
    const std::string first_idle = cyan("ばぁ？"_s) + "]] \n";  // seed 0: draw 0 for the empty rest
    EXPECT_EQ(converse(script, "ボヌ\n"_s).output, greeting + "\x1b[31m" + "？ヌポポ？"_s + "\x1b[m" + first_idle);
    // A longer name that begins with ボヌ gets the same reply, while ボ alone, in the loop below,
    // does not.
    EXPECT_EQ(converse(script, "ボヌ太郎\n"_s).output, greeting + "\x1b[31m" + "？ヌポポ？"_s + "\x1b[m" + first_idle);
    // "%s" as a name must come out as neither itself nor a format: the reply is the same fixed
    // text as for たろう.
    for (const std::string& name : {"ボ"_s, "たろう"_s, "%s"_s}) {
        auto o = converse(script, name + "\n");
        EXPECT_EQ(o.output, greeting + "\x1b[36m" + "ばうぶぶ。"_s + "\x1b[m " + first_idle);
    }
}

TEST(BabyScript, TheWaysOut)
{
    // The output up to the prompt where the second line is typed; the name's own line has already
    // had its reply, at draw 0.
    const std::string start = greeting + "\x1b[36m" + "ばうぶぶ。"_s + "\x1b[m " + cyan("ばぁ？"_s) + "]] ";
    for (const std::string& word : {"おまんこ"_s, "まんこ"_s, "まんこだよ"_s}) {
        auto o = converse(script, "たろう\n"_s + word + "\n");
        // The bell ends the output, with no prompt after it, and the status is 1, as it is after a
        // confirmed quit.
        EXPECT_EQ(o.output, start + red("つまんない。それしか言えないの？"_s) + "\x07");
        EXPECT_EQ(o.status, 1);
    }
    const std::string question = cyan("もうお話やめる？ ( Y or N )"_s) + "]]";
    auto o = converse(script, "たろう\nQ\ny\n"_s);
    // There is a single farewell here, and no newline follows it.
    EXPECT_EQ(o.output, start + question + "\x1b[35m" + "またな。 "_s + "\x1b[m (^^)/");
    EXPECT_EQ(o.status, 1);
    // Any other answer: the prompt, and the conversation goes on.
    o = converse(script, "たろう\nＱ\nN\n"_s);
    // No line follows the N, yet one more reply comes before the input runs out, so the expected
    // text has two prompts after the question.
    EXPECT_EQ(o.output, start + question + "]] " + cyan("ばぶ～。"_s) + "]] \n");
    // Status 0 marks a conversation that ran out of input, against 1 for one that was left.
    EXPECT_EQ(o.status, 0);
}

TEST(BabyScript, NeverClearsTheScreen)
{
    // The adult script clears the screen at draw 22. Here one line is tried with each draw from 0
    // to 25, and no reply may hold the erasing sequence.
    for (int draw = 0; draw <= 25; ++draw)
        EXPECT_EQ(reply_to(script, "zzz", draw).find("\x1b[2J"), std::string::npos) << draw;
}

}  // namespace
