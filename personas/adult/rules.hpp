// The 49 reply rules of りぷ, tried in this order after every line; the first
// keyword that matches the start of the line wins, so a keyword that begins
// a later one must come after it ("つまんない" before "つまん").
//
// Picks over the draw 0 to 35:
//   fixed       every draw
//   three       Reply 1: 10-19, Reply 2: 20-29, Reply 3: 0-9 and 30-35
//   three_wide  Reply 1: 10-18, Reply 2: 19-27, Reply 3: 0-9 and 28-35
//   four        Reply 1: 7-13, Reply 2: 14-19, Reply 3: 20-26, Reply 4: 0-6 and 27-35
#pragma once

#include <array>

#include "engine/notation.hpp"
#include "cp932/literal.hpp"

namespace personas::adult {

using namespace engine::notation;

// clang-format off
inline constexpr std::array<Rule, 49> rules = {{
    /* #  */ // {{keywords, tried in order}, pick,
             //  {Reply 1, Reply 2, ...}},
    // Rude words, questions, assent and hesitation, the user speaking of
    // themself, understanding or not, boredom and complaints.

    /* 1  */ {{"くそ"_sj}, fixed,
             {red("下品な言葉遣いは止め賜え。"_sj)}},
    /* 2  */ {{"けち"_sj}, fixed,
             {red("無理を言うなよ。"_sj)}},
    /* 3  */ {{"どれ"_sj}, fixed,
             {cyan("自分で考え賜え。"_sj)}},
    /* 4  */ {{"もちろん"_sj}, three_wide,
             {cyan("もちもち？"_sj), cyan("どうして%sなの？"_sj, line), cyan("さーて。"_sj)}},
    /* 5  */ {{"しつこい"_sj}, three,
             {red("君ほどではないがなあ。"_sj), red("%sだとぉ？"_sj, line), cyan("しつこい汚れにマジッ○リン。"_sj)}},
    /* 6  */ {{"じゃあ"_sj}, three,
             {cyan("ジャァァァァ。"_sj), cyan("%sって？"_sj, line), cyan("それって、電気ジャー？　（つまんねぇ～）"_sj)}},
    /* 7  */ {{"はい"_sj, "うむ"_sj}, three,
             {red("なにが「%s」だ！"_sj, line), yellow("えーっと...灰？肺？"_sj), cyan("さて。"_sj)}},
    /* 8  */ {{"だから"_sj}, three,
             {cyan("宝。　ごめん。"_sj), cyan("どうなの？"_sj), cyan("すぐ言い訳するんだから。"_sj)}},
    /* 9  */ {{"なぜ"_sj}, three,
             {cyan("知らねえなあ。"_sj), cyan("自分で考えてみて。"_sj), cyan("そう考えることが進歩の始めだよ。"_sj)}},
    /* 10 */ {{"なんで"_sj}, three,
             {cyan("そうでしょう？"_sj), cyan("どうですかね。私の記憶が確かなら..."_sj), cyan("さーて、みんなで考えよう！"_sj)}},
    /* 11 */ {{"？"_sj}, three,
             {red("ちゃんと相手しろ！ "_sj), yellow("つれないなぁ。"_sj), cyan(" はぁ..さみしいなその返事。"_sj)}},
    /* 12 */ {{"どうして"_sj, "なに"_sj, "何"_sj, "はて"_sj, "はあ"_sj}, three,
             {red("知るか！ "_sj), yellow("なにか？ "_sj), cyan("教えない。"_sj)}},
    /* 13 */ {{"僕"_sj, "私"_sj, "ぼく"_sj, "俺"_sj, "おれ"_sj}, three,
             {cyan("君は自分を%sと呼ぶのか？"_sj, line), cyan("私も%sと言おうかな。"_sj, line), blue("%sだって。うふふ。"_sj, line)}},
    /* 14 */ {{"うん"_sj}, three,
             {red("声が小さい！"_sj), yellow("%sだと？"_sj, line), cyan("うん〇？"_sj)}},
    /* 15 */ {{"わからん"_sj, "分からな"_sj, "分からん"_sj, "わからな"_sj}, four,
             {red("勉強不足だな。"_sj), red("%sだと？"_sj, line), red("うるさい。"_sj), cyan("吉本行け！！"_sj)}},
    /* 16 */ {{"わかる"_sj, "分かる"_sj, "分かっ"_sj, "わかっ"_sj}, four,
             {cyan("勉強してるね。"_sj), cyan("よろしい。なかなかやるね。"_sj), cyan("まいったなあ。一本とられたな。"_sj), cyan("吉本い...くのは私かな。"_sj)}},
    /* 17 */ {{"さて"_sj}, three,
             {red("真似すんな！"_sj), red("%sだとぉ？"_sj, line), cyan("%sも明明後日もない！"_sj, line)}},
    /* 18 */ {{"する"_sj, "して"_sj}, three,
             {cyan("なにを？"_sj), red("%sだとぉ？"_sj, line), cyan("へーぇ。生意気に。"_sj)}},
    /* 19 */ {{"全然"_sj, "まったく"_sj, "全く"_sj, "ぜんぜん"_sj}, three,
             {cyan("知らないの？"_sj), red("%sだとぉ？"_sj, line), red("君の社会的立場に対しもっと考慮してきちんと発言したまえ。"_sj)}},
    /* 20 */ {{"しらない"_sj, "しらん"_sj, "知らん"_sj, "知らない"_sj}, three,
             {cyan("そうかもな。未熟な君は。"_sj), red("%sだとぉ？　やっぱり。"_sj, line), cyan("生意気。敬語使え。"_sj)}},
    /* 21 */ {{"つまらん"_sj, "つまんない"_sj}, three,
             {red("君ほどではないがなあ。"_sj), red("%sだとぉ？"_sj, line), cyan("え？　妻いない？？"_sj)}},
    /* 22 */ {{"おもしろく"_sj, "面白く"_sj, "つまん"_sj, "つまらな"_sj, "おかしく"_sj}, three,
             {red("お前はどうなんだ？"_sj), red("すいませんねぇ。"_sj), cyan("どーすりゃあいいんだ！　手本を見せろ！"_sj)}},
    /* 23 */ {{"そんな"_sj, "どんな"_sj, "こんな"_sj}, three,
             {cyan("どんな？"_sj), cyan("%sだって？"_sj, line), cyan("そんなこんながありまして....？"_sj)}},
    /* 24 */ {{"ひどい"_sj, "失礼"_sj}, three,
             {cyan("そうかぁ？"_sj), cyan("%sだと？何が？"_sj, line), cyan("ひどくない。"_sj)}},
    /* 25 */ {{"そう"_sj, "こう"_sj}, four,
             {cyan("%sって？　君は何を言いたい？"_sj, line), cyan("%sだと？"_sj, line), cyan("どうなのぉ？"_sj), magenta("サァウ、サァウ、サァウゥゥ。(ﾒﾙﾎﾟさん)"_sj)}},

    // Compliments, "ある" and "ない", insults, objections, apologies, lewd words,
    // dislike and affection, being named; 41 to 49 have one reply each.

    /* 26 */ {{"かっこいい"_sj, "格好いい"_sj}, four,
             {cyan("うそつきは泥棒のはじまり。"_sj), cyan("%sだと？　はーあ。"_sj, line), cyan("私以下でしょう。ね？"_sj), cyan("熱でもあるの？"_sj)}},
    /* 27 */ {{"ある"_sj, "ない"_sj}, four,
             {red("%sの？何が？わからんなあ。"_sj, line), cyan("そう、その程度なの。"_sj), red("女王様とお呼び！"_sj), cyan("ヨロレイヒ～～"_sj)}},
    /* 28 */ {{"馬鹿"_sj, "ばか"_sj, "アホ"_sj, "あほ"_sj}, three,
             {cyan("%sって？　君だろ。"_sj, line), cyan("君のことか。"_sj), magenta("チンドン屋。"_sj)}},
    /* 29 */ {{"でも"_sj, "しかし"_sj, "だけど"_sj, "だって"_sj}, three,
             {cyan("なにが%sじゃい！"_sj, line), cyan("うむむ。反論するか！　ぶぅ。"_sj), cyan("文句が多いね。"_sj)}},
    /* 30 */ {{"いいえ"_sj, "駄目"_sj, "だめ"_sj, "ダメ"_sj}, four,
             {cyan("%sって？"_sj, line), red("%sだと？　なんでぇ？"_sj, line), cyan("どうして？"_sj), red("君は私の生き方を否定するのかね！"_sj)}},
    /* 31 */ {{"すいません"_sj, "ごめん"_sj}, three,
             {red("分かればよろしい。それで？"_sj), yellow("謙虚だね。そういう態度は好感が持てるよ。"_sj), cyan("よろしい。"_sj)}},
    /* 32 */ {{"すこし"_sj, "少し"_sj}, three,
             {cyan("小さじ半分？"_sj), cyan("ホントかなあ。テストするぞ！"_sj), cyan("君の思う理解率はあてにならない。"_sj)}},
    /* 33 */ {{"えっち"_sj, "すけべ"_sj, "エッチ"_sj, "スケベ"_sj}, three,
             {red("%s？　おめーだ。"_sj, line), yellow("君ほどではないよ。"_sj), yellow("何で知ってんの！！！"_sj)}},
    /* 34 */ {{"いや"_sj}, three,
             {red("はぁ～ん？"_sj), red("失礼な！"_sj), red("いやよもいやよも...あれ？"_sj)}},
    /* 35 */ {{"やっぱり"_sj}, three,
             {cyan("つっぱり。"_sj), cyan("%s"_sj, line), cyan("でっぱり。　つまんねえ～～。"_sj)}},
    /* 36 */ {{"あれ"_sj}, three,
             {cyan("「あれ」って？"_sj), cyan("あああああ、あれ？　"_sj), cyan("%sがあれで、そんでこれに...."_sj, line)}},
    /* 37 */ {{"すごい"_sj, "びっくりし"_sj}, three,
             {cyan("まあね。"_sj), cyan("当然。大したことないね。ふっ。"_sj), cyan("知的レベルの根本的違いさ。"_sj)}},
    /* 38 */ {{"きらい"_sj, "嫌い"_sj, "大嫌い"_sj}, three,
             {cyan("ガーン。"_sj), cyan("つ、冷たいなあ。"_sj), cyan("ふっ。君など眼中にないわ。"_sj)}},
    /* 39 */ {{"おまえ"_sj, "誰"_sj, "君"_sj}, three,
             {cyan("ちゃんと「りぷ」ちゃんと呼べ！"_sj), cyan("誰のことだい？"_sj), cyan("君こそ%s"_sj, line)}},
    /* 40 */ {{"すき"_sj, "大好き"_sj, "好き"_sj}, four,
             {cyan("%sって？　照れるなあ。"_sj, line), red("%sだと？　うん○たれ。"_sj, line), red("やめてよ。汚らわしい。"_sj), magenta("......馬鹿ねえ。(ﾎﾟｯ)"_sj)}},
    /* 41 */ {{"おわった"_sj, "終わった"_sj}, fixed,
             {cyan("もう終わるのか。はぁん？"_sj)}},
    /* 42 */ {{"かえない"_sj, "変えない"_sj}, fixed,
             {cyan("ずいぶんアッサリしてるね。もう愛情が冷めたの？"_sj)}},
    /* 43 */ {{"死"_sj}, fixed,
             {red("俺に死ねっていうのか！！  あ゛？"_sj)}},
    /* 44 */ {{"そのうち"_sj}, fixed,
             {cyan("どのうち？　彼の赤い屋根？"_sj)}},
    /* 45 */ {{"りぷちゃん"_sj}, fixed,
             {cyan("は～い。呼んだ？"_sj)}},
    /* 46 */ {{"やばくない"_sj}, fixed,
             {cyan("自信あるね～。その根拠のない自信はどこから.."_sj)}},
    /* 47 */ {{"まいった"_sj}, fixed,
             {cyan("そうだろう。えっへん。"_sj)}},
    /* 48 */ {{"金"_sj}, fixed,
             {red("けちぃ～～～！"_sj)}},
    /* 49 */ {{"ちがう"_sj, "違う"_sj}, fixed,
             {red("何が違うんだ～～！"_sj)}},
}};
// clang-format on

}  // namespace personas::adult
