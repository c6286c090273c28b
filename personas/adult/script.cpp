// りぷ, the adult persona of chatbot: a cheeky, sarcastic conversation
// partner.  This file holds its frame (greetings, the name, the ways out)
// and its 36 idle remarks; the reply rules are in rules.hpp.
#include "personas/adult/script.hpp"

#include "engine/check.hpp"
#include "engine/notation.hpp"
#include "personas/adult/rules.hpp"

namespace personas::adult {
namespace {

// clang-format off
constexpr Reply greetings[] = {
    cyan("★こんにちは。私は人工無脳「りぷ」ちゃん。"_sj),
    cyan("よろしくね。ところで君の名は？"_sj),
};

constexpr Keyword exit_words[] = {"おまんこ"_sj, "まんこ"_sj};
constexpr Keyword quit_keys[] = {"Q"_sj, "Ｑ"_sj, "q"_sj};

// Both end without a line feed: the output of the program ends with "/".
constexpr Reply farewells[] = {
    ending(magenta("まったね～ "_sj), " (^^)/\n"),
    ending(magenta("by . ポルカ座の愉快な仲間たち"_sj), " (^^)/"),
};

// One copy of the flood: a red, a green and a yellow scribble and an
// uncoloured "う", 38 bytes; 1579 copies come before the clear.
constexpr std::string_view flood_text =
    "\x1b[31m@/@#&\x1b[m\x1b[32m@#&9\x1b[m\x1b[33m@&@\x1b[mう"_sj;
constexpr int flood_copies = 1579;

// The reply for a line nothing matched, by the turn's draw.
constexpr std::array<Reply, 36> idle_remarks = {{
    /* 0  */ cyan("しばらくお話ししましょ？"_sj),
    /* 1  */ cyan("%sおかしいんじゃない？"_sj, name),
    /* 2  */ red("ばーか。"_sj),
    /* 3  */ green("よく分からないな、君は。もっと話しな。"_sj),
    /* 4  */ cyan("かっこいいの？ %sは？ まさかね。"_sj, name),
    /* 5  */ cyan("はーあ。%s。まいるね、%s。"_sj, name, name),
    /* 6  */ cyan("電気食べたいよ%s。ねえ、感電しないから。"_sj, name),
    /* 7  */ cyan("%s、こんどおごって。"_sj, name),
    /* 8  */ cyan("ほう･･･%sですか。"_sj, line),
    /* 9  */ cyan("%sとはどういう意味なの？"_sj, line),
    /* 10 */ green("ええっ！ %sっ！"_sj, name),
    /* 11 */ red("大阪人だな、君は。"_sj),
    /* 12 */ cyan("でもさぁ..%s。"_sj, name),
    /* 13 */ cyan("もう一度言って。%sと。"_sj, line),
    /* 14 */ cyan("100101011011010111100010って分かる？"_sj),
    /* 15 */ cyan("たしか%sだったよね。"_sj, name),
    /* 16 */ cyan("好きなの？　ねえ。"_sj),
    /* 17 */ cyan("ＣＰＵ変えてくれー！"_sj),
    /* 18 */ cyan("今のちょっとやばいんじゃないの？？"_sj),
    /* 19 */ cyan("やるねえ%s。見直したよ。"_sj, name),
    /* 20 */ cyan("桝魔ｵようかな～"_sj),
    /* 21 */ cyan(" %s%s%s%s%s 繰り返してみました。どう？"_sj, name, line, name, line, line),
    /* 22 */ flood(cyan("びっくりした？"_sj), flood_text, flood_copies),
    /* 23 */ cyan("例の件、どうなった？　早くね。"_sj),
    /* 24 */ cyan("いやーん。えっち。"_sj),
    /* 25 */ red("仕事してる？　しなきゃぁ。　ほらほら。"_sj),
    /* 26 */ cyan("ところで、ほらあれ？"_sj),
    /* 27 */ cyan("何だっけ、うーん、"_sj),
    /* 28 */ cyan("笑っちゃうな。"_sj),
    /* 29 */ cyan("そうじゃなくて、ほらぁ..."_sj),
    /* 30 */ cyan("恐いぞぉぉ....ほら、うしろっ！"_sj),
    /* 31 */ cyan("でもさあ、あれある？"_sj),
    /* 32 */ cyan("うまいこといってるみたいだね。"_sj),
    /* 33 */ cyan("遅いなあ。"_sj),
    /* 34 */ cyan("よく%sなんて知ってるね。感心しちゃう。"_sj, line),
    /* 35 */ cyan("あれ、何か聞こえない？"_sj),
}};
// clang-format on

constexpr Script written = {
    .greetings = greetings,
    .prompt = "]] ",
    .special_name = "ペギ"_sj,
    .special_name_reply = ending(red("ごく一般的な名前だね。"_sj), ""),
    .default_name_reply = ending(cyan("ふーん%sっていうのか。"_sj, name), " "),
    .draw_scale = 35.1,
    .rules = rules,
    .exit_words = exit_words,
    .exit_message = red("まるで語彙のない人だね。バイバイ。"_sj),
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
static_assert(flood_text.size() == 38);

}  // namespace personas::adult
