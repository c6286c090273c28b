/*
 * Runs whole conversations in memory, and works back from a wanted draw to the input that produces
 * it. reply_to gets a start time and turn from find_draw, pads the input up to that turn, has
 * converse run it and cuts one reply out of the output. This holds only while find_draw seeds and
 * draws as the engine does, one draw a turn.
 */
#include "fake_host.hpp"

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "engine/random.hpp"
#include "cp932/literal.hpp"

namespace tests {

Outcome converse(const engine::PersonaScript& script, std::string input, int minute, int second)
{
    FakeHost host(std::move(input), minute, second);
    int status = engine::run_conversation(script, host);
    return {host.output, status};
}

std::string random_conversation(unsigned seed, int lines)
{
    const std::vector<std::string> pool = {
        "くそ"_s, "もちろん！"_s, "つまんないよ"_s, "つまんねえ"_s, "私は学生です"_s, "わからない"_s,
        "はい"_s, "？"_s, "そうだね"_s, "すきだよ"_s, "ぽにちゃん"_s, "りぷちゃん"_s, "いや"_s,
        "あれ？"_s, "金がない"_s, "hello", "", " くそ"_s, "?", "%s%s%n", "ｑ"_s, "ばかまんこ"_s,
        std::string(300, 'x'), "あ"_s + std::string(260, 'y'), "なにこれ"_s, "違うよ"_s, "q", "n",
    };
    // The standard fixes mt19937's sequence, and a plain remainder keeps the choice independent of
    // the library's distributions, so a seed gives the same text everywhere.
    std::mt19937 random(seed);
    std::string input = "たろう\n"_s;
    for (int i = 0; i < lines; ++i) input += pool[random() % pool.size()] + "\n";
    return input;
}

DrawAt find_draw(double scale, int draw)
{
    // Turns are outermost, so the earliest turn that works is returned and the padding stays
    // short.
    for (int turn = 2; turn <= 60; ++turn)
        for (int minute = 0; minute < 60; ++minute)
            for (int second = 0; second < 60; ++second) {
                engine::Generator g;
                // Only the product counts: 2:30 and 30:2 both seed 60, and minute 0 gives 0 at
                // every second. The largest, 59 * 59 = 3481, fits 16 bits.
                engine::seed_random(g, static_cast<std::uint16_t>(minute * second));
                int d = -1;
                for (int t = 0; t < turn; ++t) d = engine::next_draw(g, scale);
                if (d == draw) return {minute, second, turn};
            }
    throw std::runtime_error("no clock time gives that draw");
}

std::string reply_to(const engine::PersonaScript& script, std::string_view line, int draw, std::string_view name)
{
    // A turn of 5 needs three empty lines, for turns 2 to 4; the search starts at 2, so the count
    // below can't go negative.
    DrawAt at = find_draw(script.draw_scale, draw);
    // The rest of the name line is turn 1; then empty lines up to the turn before.
    std::string input = std::string(name) + "\n" + std::string(static_cast<std::size_t>(at.turn - 2), '\n');
    input += line;
    input += '\n';
    Outcome o = converse(script, input, at.minute, at.second);
    const std::string prompt(script.text(script.prompt));
    // The output ends "reply prompt LF" at end of input, or with a way out.
    std::size_t end = o.output.size();
    if (o.status == engine::status_end_of_input) end = o.output.rfind(prompt + "\n");
    // Searching from end - 1 passes over the prompt that starts at end and finds the one before
    // the reply.
    std::size_t start = o.output.rfind(prompt, end - 1);
    return o.output.substr(start + prompt.size(), end - start - prompt.size());
}

}  // namespace tests
