// りぷ's script through the engine in-process: its frame, its idle remarks
// and its 49 rules, as (line, draw, expected reply) cases.
#include <gtest/gtest.h>

#include <string>

#include "engine/conversation.hpp"
#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "cp932/literal.hpp"

namespace {

using personas::adult::script;
using tests::converse;
using tests::reply_to;

using namespace tests;  // the expected replies: red("…"_s) and the rest

// The AdultFrame tests compare whole outputs, and each of those begins with these bytes: two cyan
// pieces, then the prompt with its trailing space. One changed byte here fails all of them.
const std::string greeting = cyan("★こんにちは。私は人工無脳「りぷ」ちゃん。"_s) + cyan("よろしくね。ところで君の名は？"_s) + "]] ";

using Case = tests::ReplyCase;

// clang-format off
const Case rule_cases[] = {
    {"くそっ"_s, 0, red("下品な言葉遣いは止め賜え。"_s)},
    {"くそっ"_s, 35, red("下品な言葉遣いは止め賜え。"_s)},
    {"もちろん！"_s, 10, cyan("もちもち？"_s)},
    {"もちろん！"_s, 19, cyan("どうしてもちろん！なの？"_s)},
    {"もちろん！"_s, 9, cyan("さーて。"_s)},
    {"もちろん！"_s, 28, cyan("さーて。"_s)},
    {"しつこい"_s, 19, red("君ほどではないがなあ。"_s)},
    {"つまんない"_s, 15, red("君ほどではないがなあ。"_s)},
    {"つまんないよ"_s, 15, red("君ほどではないがなあ。"_s)},
    {"つまんねえ"_s, 15, red("お前はどうなんだ？"_s)},
    {"私は学生です"_s, 10, cyan("君は自分を私は学生ですと呼ぶのか？"_s)},
    {"わからない"_s, 0, cyan("吉本行け！！"_s)},
    {"わからない"_s, 34, cyan("吉本行け！！"_s)},
    {"わからない"_s, 20, red("うるさい。"_s)},
    {"わかった"_s, 7, cyan("勉強してるね。"_s)},
    {"はい"_s, 10, red("なにが「はい」だ！"_s)},
    {"はあ"_s, 10, red("知るか！ "_s)},
    {"何で？"_s, 25, yellow("なにか？ "_s)},
    {"？？"_s, 10, red("ちゃんと相手しろ！ "_s)},
    {"うん"_s, 25, yellow("うんだと？"_s)},
    {"そう"_s, 7, cyan("そうって？　君は何を言いたい？"_s)},
    {"そう"_s, 20, cyan("どうなのぉ？"_s)},
    {"そう"_s, 34, magenta("サァウ、サァウ、サァウゥゥ。(ﾒﾙﾎﾟさん)"_s)},
    {"こうかな"_s, 14, cyan("こうかなだと？"_s)},
    {"しらない"_s, 22, red("しらないだとぉ？　やっぱり。"_s)},
    {"ぼくは"_s, 30, blue("ぼくはだって。うふふ。"_s)},
    {"しつこいよ"_s, 5, cyan("しつこい汚れにマジッ○リン。"_s)},
    {"うん"_s, 0, cyan("うん〇？"_s)},
    {"じゃあね"_s, 0, cyan("それって、電気ジャー？　（つまんねぇ～）"_s)},
    {"？"_s, 0, cyan(" はぁ..さみしいなその返事。"_s)},
    {"ある"_s, 14, cyan("そう、その程度なの。"_s)},
    {"あるよ"_s, 20, red("女王様とお呼び！"_s)},
    {"あるよ"_s, 0, cyan("ヨロレイヒ～～"_s)},
    {"ないよ"_s, 7, red("ないよの？何が？わからんなあ。"_s)},
    {"かっこいいね"_s, 14, cyan("かっこいいねだと？　はーあ。"_s)},
    {"格好いい"_s, 34, cyan("熱でもあるの？"_s)},
    {"ばかやろう"_s, 10, cyan("ばかやろうって？　君だろ。"_s)},
    {"ばかやろう"_s, 20, cyan("君のことか。"_s)},
    {"ばかやろう"_s, 0, magenta("チンドン屋。"_s)},
    {"ばかまんこ"_s, 0, magenta("チンドン屋。"_s)},
    {"でもさ"_s, 10, cyan("なにがでもさじゃい！"_s)},
    {"だって"_s, 35, cyan("文句が多いね。"_s)},
    {"いいえ"_s, 7, cyan("いいえって？"_s)},
    {"いいえ"_s, 14, red("いいえだと？　なんでぇ？"_s)},
    {"いいえ"_s, 30, red("君は私の生き方を否定するのかね！"_s)},
    {"すいません"_s, 10, red("分かればよろしい。それで？"_s)},
    {"すきやき"_s, 20, red("やめてよ。汚らわしい。"_s)},
    {"好き"_s, 7, cyan("好きって？　照れるなあ。"_s)},
    {"好き"_s, 14, red("好きだと？　うん○たれ。"_s)},
    {"大好き"_s, 0, magenta("......馬鹿ねえ。(ﾎﾟｯ)"_s)},
    {"やっぱり"_s, 20, cyan("やっぱり"_s)},
    {"あれ？"_s, 20, cyan("あああああ、あれ？　"_s)},
    {"君は誰？"_s, 25, cyan("誰のことだい？"_s)},
    {"君は誰？"_s, 0, cyan("君こそ君は誰？"_s)},
    {"おまえ"_s, 10, cyan("ちゃんと「りぷ」ちゃんと呼べ！"_s)},
    {"りぷちゃん"_s, 0, cyan("は～い。呼んだ？"_s)},
    {"りぷちゃん"_s, 35, cyan("は～い。呼んだ？"_s)},
    {"死ね"_s, 3, red("俺に死ねっていうのか！！  あ゛？"_s)},
    {"金がない"_s, 3, red("けちぃ～～～！"_s)},
    {"違うよ"_s, 3, red("何が違うんだ～～！"_s)},
    {"ちがう"_s, 3, red("何が違うんだ～～！"_s)},
    {"びっくりした"_s, 10, cyan("まあね。"_s)},
    {"そのうち"_s, 3, cyan("どのうち？　彼の赤い屋根？"_s)},
    {"やばくない？"_s, 3, cyan("自信あるね～。その根拠のない自信はどこから.."_s)},
    {"いやだ"_s, 10, red("はぁ～ん？"_s)},
    {"やっぱりね"_s, 0, cyan("でっぱり。　つまんねえ～～。"_s)},
};

// Lines that match none of the 49 rules get the idle remark of the draw.
const Case idle_cases[] = {
    {"どう"_s, 0, cyan("しばらくお話ししましょ？"_s)},
    {" くそ"_s, 2, red("ばーか。"_s)},
    {"?"_s, 3, coloured("\x1b[32m", "よく分からないな、君は。もっと話しな。"_s)},
    {"すみません"_s, 5, cyan("はーあ。たろう。まいるね、たろう。"_s)},
    {"りぷ"_s, 8, cyan("ほう･･･りぷですか。"_s)},
    {"その"_s, 9, cyan("そのとはどういう意味なの？"_s)},
    {"つま"_s, 20, cyan("桝魔ｵようかな～"_s)},
    {"しない"_s, 35, cyan("あれ、何か聞こえない？"_s)},
    {"ｑ"_s, 4, cyan("かっこいいの？ たろうは？ まさかね。"_s)},
    {"ねえ"_s, 21, cyan(" たろうねえたろうねえねえ 繰り返してみました。どう？"_s)},
    {""_s, 12, cyan("でもさぁ..たろう。"_s)},
    {"あなたがすき"_s, 16, cyan("好きなの？　ねえ。"_s)},
};
// clang-format on

TEST(AdultRules, EachLineAndDrawGetsItsReply)
{
    // The draw is handed in rather than taken from a clock, so each case pins one branch of a
    // rule: もちろん！ gets もちもち？ at draw 10 but さーて。 at 9 and at 28. The same line stands with several
    // draws, hence the draw in the failure message.
    for (const Case& c : rule_cases)
        EXPECT_EQ(reply_to(script, c.line, c.draw, "たろう"_s), c.reply) << "draw " << c.draw;
}

TEST(AdultIdleRemarks, LinesThatMatchNoRuleGetTheRemarkOfTheDraw)
{
    // Several lines are near misses of a rule: " くそ" has a leading space, りぷ lacks the ちゃん of its
    // rule case, and すみません is one kana away from すいません. The name is passed because some remarks
    // show it: at draw 21, ねえ comes back as たろうねえたろうねえねえ.
    for (const Case& c : idle_cases)
        EXPECT_EQ(reply_to(script, c.line, c.draw, "たろう"_s), c.reply) << "draw " << c.draw;
}

TEST(AdultIdleRemarks, DrawTwentyTwoFloodsTheScreenFirst)
{
    std::string r = reply_to(script, "xyz", 22);
    // One copy is 38 bytes: 13 for the red piece (5 of colour, 5 of text, 3 of reset), 12 for the
    // green, 11 for the yellow, and 2 for う in CP932.
    std::string copy = "\x1b[31m@/@#&\x1b[m\x1b[32m@#&9\x1b[m\x1b[33m@&@\x1b[m"_s + std::string("う"_s);
    ASSERT_EQ(copy.size(), 38u);
    std::string flood;
    for (int i = 0; i < 1579; ++i) flood += copy;
    // 1579 copies of 38 bytes make 60002. Checking the length apart from the text shows whether a
    // later mismatch lies in the count or in the bytes.
    EXPECT_EQ(flood.size(), 60002u);
    // The order matters: the flood comes first, then ESC [2J erases the display, so that the
    // remark is what remains to be read.
    EXPECT_EQ(r, flood + "\x1b[2J" + cyan("びっくりした？"_s));
}

TEST(AdultFrame, TheNameReplies)
{
    // "たろう" alone on its line at a time with seed 0: draw 0 for its empty rest.
    auto o = converse(script, "たろう\n"_s);
    // The name reply is spelled out byte by byte because a space, not a line end, follows its
    // colour reset. The empty rest of the name's line then counts as the first turn and gets
    // remark 0; the last prompt meets the end of input, which adds the newline.
    EXPECT_EQ(o.output, greeting + "\x1b[36m" + "ふーんたろうっていうのか。"_s + "\x1b[m " +
                            cyan("しばらくお話ししましょ？"_s) + "]] \n");
    // This name has a reply of its own: red, without the name in it, and with no space after the
    // reset.
    o = converse(script, "ペギ子\n"_s);
    EXPECT_EQ(o.output, greeting + "\x1b[31m" + "ごく一般的な名前だね。"_s + "\x1b[m" +
                            cyan("しばらくお話ししましょ？"_s) + "]] \n");
    // The first character of that name alone is not enough: ペ gets the ordinary reply.
    o = converse(script, "ペ\n"_s);
    EXPECT_EQ(o.output, greeting + "\x1b[36m" + "ふーんペっていうのか。"_s + "\x1b[m " +
                            cyan("しばらくお話ししましょ？"_s) + "]] \n");
    // " です" is turn 1's line: at 12:44:59 (seed 2596) its draw is 9.
    engine::Generator g;
    engine::seed_random(g, 44 * 59);
    // Asserted before the conversation runs, so that a change in the generator stops the test here
    // instead of showing up as a puzzling difference in the reply below.
    ASSERT_EQ(engine::next_draw(g, script.draw_scale), 9);
    o = converse(script, "たろう です\n"_s, 44, 59);
    // The name ends at the space, and the rest of the line keeps it: remark 9 shows " です" with the
    // space in front.
    EXPECT_EQ(o.output, greeting + "\x1b[36m" + "ふーんたろうっていうのか。"_s + "\x1b[m " +
                            cyan(" ですとはどういう意味なの？"_s) + "]] \n");
}

TEST(AdultFrame, TheWaysOut)
{
    // What has been written once the name is answered and the next prompt is out. Each way of
    // leaving below adds its own bytes to this.
    const std::string start = greeting + "\x1b[36m" + "ふーんたろうっていうのか。"_s + "\x1b[m " +
                              cyan("しばらくお話ししましょ？"_s) + "]] ";
    // The bell is the last byte: neither a prompt nor a newline follows when the persona ends the
    // conversation itself.
    const std::string exit_message = red("まるで語彙のない人だね。バイバイ。"_s) + "\x07";
    // A longer line that begins with the word ends the conversation too, whereas rule_cases has a
    // line with the word after ばか that gets an ordinary reply.
    for (std::string_view word : {"まんこ"_s, "おまんこ"_s, "まんこだ"_s}) {
        auto o = converse(script, "たろう\n"_s + std::string(word) + "\n");
        EXPECT_EQ(o.output, start + exit_message);
        EXPECT_EQ(o.status, 1);
    }
    // The prompt for the answer has no space after it, unlike the prompt of a turn.
    const std::string question = cyan("もうお話やめる？ ( Y or N )"_s) + "]]";
    // Two farewells, with a newline between them and none after the second.
    const std::string farewells = "\x1b[35m" + std::string("まったね～ "_s) + "\x1b[m (^^)/\n" + "\x1b[35m" +
                                  std::string("by . ポルカ座の愉快な仲間たち"_s) + "\x1b[m (^^)/";
    // The key works in half width and in full width, and quit shows that more may follow it on the
    // line.
    for (std::string_view key : {"Q"_s, "Ｑ"_s, "quit"_s}) {
        auto o = converse(script, "たろう\n"_s + std::string(key) + "\ny\n");
        EXPECT_EQ(o.output, start + question + farewells);
        EXPECT_EQ(o.status, 1);
    }
}

}  // namespace
