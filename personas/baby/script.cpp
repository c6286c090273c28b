// ぽにちゃん, the baby persona of babybot: greets in baby talk, answers the
// name without ever saying it, reacts to 21 rules mostly with cries and
// giggles, and otherwise babbles one of 26 idle remarks.
//
// Picks over the draw 0 to 25:
//   fixed  every draw
//   three  Reply 1: 10-19, Reply 2: 20-25, Reply 3: 0-9
//   four   Reply 1: 7-13, Reply 2: 14-19, Reply 3: 20-25, Reply 4: 0-6
#include "personas/baby/script.hpp"

#include <array>

#include "cp932/literal.hpp"
#include "engine/check.hpp"
#include "engine/notation.hpp"

namespace personas::baby {
namespace {

using namespace engine::notation;

// clang-format off
constexpr Reply greetings[] = {
    cyan("ばぶー。（お名前は？）"_sj),
};

// Tried in this order after every line; the first keyword that matches the
// start of the line wins.
constexpr std::array<Rule, 21> rules = {{
    /* #  */ // {{keywords, tried in order}, pick,
             //  {Reply 1, Reply 2, ...}},
    /* 1  */ {{"はい"_sj, "うむ"_sj}, three,
             {red("はぁ～い"_sj), yellow("はうむん。"_sj), cyan("ふぁぁ～。"_sj)}},
    /* 2  */ {{"？"_sj}, three,
             {red("？ "_sj), yellow("．．．．"_sj), cyan("あぱ？"_sj)}},
    /* 3  */ {{"する"_sj, "して"_sj}, three,
             {cyan("なにを？"_sj), red("%sだとぉ？"_sj, line), cyan("へーぇ。生意気に。"_sj)}},
    /* 4  */ {{"全然"_sj, "まったく"_sj, "全く"_sj, "ぜんぜん"_sj}, three,
             {cyan("知らないの？"_sj), red("%sだとぉ？"_sj, line), red("君の社会的立場に対しもっと考慮してきちんと発言したまえ。"_sj)}},
    /* 5  */ {{"おもしろく"_sj, "面白く"_sj, "つまん"_sj, "つまらな"_sj, "おかしく"_sj}, three,
             {red("ひっく。"_sj), red("すうすう．．．"_sj), cyan("わー。"_sj)}},
    /* 6  */ {{"ひどい"_sj, "失礼"_sj}, three,
             {cyan("ぎゃー"_sj), cyan("びー"_sj), cyan("ぶー"_sj)}},
    /* 7  */ {{"すいません"_sj, "ごめん"_sj}, three,
             {red("ば。？"_sj), yellow("うう。"_sj), cyan("よー。"_sj)}},
    /* 8  */ {{"えっち"_sj, "すけべ"_sj, "エッチ"_sj, "スケベ"_sj}, three,
             {red("%s？　ぶぶう。"_sj, line), yellow("ばーよ。"_sj), yellow("ぱぁ！"_sj)}},
    /* 9  */ {{"いや"_sj}, three,
             {red("ぁ～？"_sj), red("あ”ぅ。"_sj), red("やも、ああ。"_sj)}},
    /* 10 */ {{"あれ"_sj}, three,
             {cyan("あぶ？"_sj), cyan("あああああ、あー？　(ｷﾞﾑﾚ)"_sj), cyan("やぷぷ。"_sj)}},
    /* 11 */ {{"すごい"_sj, "びっくりし"_sj}, three,
             {cyan("はーぃ。"_sj), cyan("ばぶーーー。"_sj), cyan("えむんんん。"_sj)}},
    /* 12 */ {{"きらい"_sj, "嫌い"_sj, "大嫌い"_sj}, three,
             {cyan("ガーン。"_sj), cyan("あーう。"_sj), cyan("あうあうあうう。"_sj)}},
    /* 13 */ {{"おまえ"_sj, "誰"_sj, "君"_sj}, three,
             {cyan("ぶー！"_sj), cyan("ぶぶぶー！"_sj), cyan("へ。"_sj)}},
    /* 14 */ {{"すき"_sj, "大好き"_sj, "好き"_sj}, four,
             {cyan("%s？"_sj, line), red("ぴゃ？"_sj), red("るぷぅ？"_sj), magenta("......だーだ。"_sj)}},
    /* 15 */ {{"死"_sj}, fixed,
             {red("びーーーー"_sj)}},
    /* 16 */ {{"そのうち"_sj}, fixed,
             {cyan("ぶぶ？"_sj)}},
    /* 17 */ {{"ぽにちゃん"_sj}, fixed,
             {cyan("は～い！"_sj)}},
    /* 18 */ {{"わかった"_sj}, fixed,
             {cyan("ぷ？"_sj)}},
    /* 19 */ {{"まいった"_sj}, fixed,
             {cyan("きゃっきゃっ。"_sj)}},
    /* 20 */ {{"金"_sj}, fixed,
             {red("ぱーぱ。"_sj)}},
    /* 21 */ {{"ちがう"_sj, "違う"_sj}, fixed,
             {red("び～～！"_sj)}},
}};

constexpr Keyword exit_words[] = {"おまんこ"_sj, "まんこ"_sj};
constexpr Keyword quit_keys[] = {"Q"_sj, "Ｑ"_sj, "q"_sj};

// No line feed: the output of the program ends with "/".
constexpr Reply farewells[] = {
    ending(magenta("またな。 "_sj), " (^^)/"),
};

// The reply for a line nothing matched, by the turn's draw.
constexpr std::array<Reply, 26> idle_remarks = {{
    /* 0  */ cyan("ばぁ？"_sj),
    /* 1  */ cyan("ぶぶ。"_sj),
    /* 2  */ red("ばーぶ。"_sj),
    /* 3  */ green("あばば。"_sj),
    /* 4  */ cyan("？ばぁあ。"_sj),
    /* 5  */ cyan("すうすう....."_sj),
    /* 6  */ cyan("びゃぁばぁ。"_sj),
    /* 7  */ cyan("んばぁ。"_sj),
    /* 8  */ cyan("はーぃ。"_sj),
    /* 9  */ cyan("あ。"_sj),
    /* 10 */ green("あはば。"_sj),
    /* 11 */ red("なぁ。"_sj),
    /* 12 */ cyan("ぴー。"_sj),
    /* 13 */ cyan("ぴゃう。"_sj),
    /* 14 */ cyan("ぷうぷう。"_sj),
    /* 15 */ cyan("だぁあ。"_sj),
    /* 16 */ cyan("ばぶ～。"_sj),
    /* 17 */ cyan("．．．．．"_sj),
    /* 18 */ cyan("あぱ。"_sj),
    /* 19 */ cyan("ぶっぶー。"_sj),
    /* 20 */ cyan("う、うぇう゛。"_sj),
    /* 21 */ cyan("ぴゃば。"_sj),
    /* 22 */ cyan("なっ。"_sj),
    /* 23 */ cyan("やーん。"_sj),
    /* 24 */ red("きゃっきゃっ。"_sj),
    /* 25 */ red("だーだー"_sj),
}};
// clang-format on

constexpr Script written = {
    .greetings = greetings,
    .prompt = "]] ",
    .special_name = "ボヌ"_sj,
    .special_name_reply = ending(red("？ヌポポ？"_sj), ""),
    .default_name_reply = ending(cyan("ばうぶぶ。"_sj), " "),  // the name is never shown
    .draw_scale = 25.1,
    .rules = rules,
    .exit_words = exit_words,
    .exit_message = red("つまんない。それしか言えないの？"_sj),
    .quit_keys = quit_keys,
    .quit_question = cyan("もうお話やめる？ ( Y or N )"_sj),
    .answer_prompt = "]]",
    .farewells = farewells,
    .idle_remarks = idle_remarks,
};

}  // namespace

constexpr engine::PersonaScript script = engine::compiled<written>;
static_assert(script_is_sound(script));
static_assert(script_is_clean(script), "a built-in persona says every reply, none seldom, and shows every argument");

}  // namespace personas::baby
