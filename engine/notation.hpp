// The notation the built-in scripts are written in (`using namespace
// engine::notation`), and its compiler: compiled<script> is the
// PersonaScript of a written script, made while the program compiles.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "engine/script.hpp"

namespace engine {

namespace notation {

inline constexpr Pick fixed = Pick::Fixed;
inline constexpr Pick three = Pick::Three;
inline constexpr Pick three_wide = Pick::ThreeWide;
inline constexpr Pick four = Pick::Four;
inline constexpr ReplyArg line = ReplyArg::Line;
inline constexpr ReplyArg name = ReplyArg::Name;

// The parts as they are written, each text where the literal put it;
// compiled<script> below makes the model of a written script.
using Keyword = std::string_view;

struct Reply {
    Colour colour = Colour::black;
    std::string_view body;
    std::array<ReplyArg, max_args> args{};
    std::uint8_t arg_count = 0;
    std::string_view ending = "\n";
    std::string_view flood_text;
    int flood_count = 0;
};

struct Rule {
    std::array<Keyword, max_keywords> keywords;
    Pick pick = Pick::Fixed;
    std::array<Reply, max_replies> replies;
};

struct Script {
    std::span<const Reply> greetings;
    std::string_view prompt;
    Keyword special_name;
    Reply special_name_reply;
    Reply default_name_reply;
    double draw_scale;
    std::span<const Rule> rules;
    std::span<const Keyword> exit_words;
    Reply exit_message;
    std::span<const Keyword> quit_keys;
    Reply quit_question;
    std::string_view answer_prompt;
    std::span<const Reply> farewells;
    std::span<const Reply> idle_remarks;
};

template <typename... Args>
constexpr Reply reply(Colour colour, std::string_view body, Args... args)
{
    static_assert(sizeof...(Args) <= max_args, "a reply shows at most five arguments");
    Reply r;
    r.colour = colour;
    r.body = body;
    r.args = {args...};
    r.arg_count = static_cast<std::uint8_t>(sizeof...(Args));
    return r;
}

// red("body"_sj, line, name) is a red reply showing the line, then the name.
template <Colour C>
struct ColourWord {
    template <typename... Args>
    constexpr Reply operator()(std::string_view body, Args... args) const
    {
        return reply(C, body, args...);
    }
};
inline constexpr ColourWord<Colour::black> black{};
inline constexpr ColourWord<Colour::red> red{};
inline constexpr ColourWord<Colour::green> green{};
inline constexpr ColourWord<Colour::yellow> yellow{};
inline constexpr ColourWord<Colour::blue> blue{};
inline constexpr ColourWord<Colour::magenta> magenta{};
inline constexpr ColourWord<Colour::cyan> cyan{};

// A reply with another ending than LF.
constexpr Reply ending(Reply r, std::string_view text)
{
    r.ending = text;
    return r;
}

// A reply preceded by `count` copies of `text` and a screen clear.
constexpr Reply flood(Reply r, std::string_view text, int count)
{
    r.flood_text = text;
    r.flood_count = count;
    return r;
}

}  // namespace notation

// ---------------------------------------------------------------------------
// From the notation to the model: compiled<script> is the PersonaScript of a
// written script, made while the program compiles.  Its texts are copied one
// after another into one array; every part says where its own lie.

namespace compiling {

constexpr std::size_t size_of(const notation::Reply& r)
{
    return colour_sequence(r.colour).size() + r.body.size() + reset_sequence.size() + r.ending.size() +
           r.flood_text.size();
}

// A rule's reply without a body is none (see reply_count): it stays empty.
constexpr bool is_reply(const notation::Reply& r) { return !r.body.empty(); }

constexpr std::size_t texts_size(const notation::Script& w)
{
    std::size_t n = w.prompt.size() + w.special_name.size() + w.answer_prompt.size();
    for (const notation::Reply* r : {&w.special_name_reply, &w.default_name_reply, &w.exit_message, &w.quit_question})
        n += size_of(*r);
    for (std::span<const notation::Reply> list : {w.greetings, w.farewells, w.idle_remarks})
        for (const notation::Reply& r : list) n += size_of(r);
    for (std::span<const notation::Keyword> list : {w.exit_words, w.quit_keys})
        for (const notation::Keyword& k : list) n += k.size();
    for (const notation::Rule& rule : w.rules) {
        for (const notation::Keyword& k : rule.keywords) n += k.size();
        for (const notation::Reply& r : rule.replies) n += is_reply(r) ? size_of(r) : 0;
    }
    return n;
}

// Puts texts one after another at `texts`.
class Writer {
public:
    constexpr explicit Writer(char* texts) : texts_(texts) {}

    constexpr ScriptText text(std::string_view t)
    {
        const ScriptText placed{static_cast<std::uint32_t>(size_), static_cast<std::uint32_t>(t.size())};
        for (char c : t) texts_[size_++] = c;
        return placed;
    }

    // size(), not empty(): GCC 12 takes empty() on a keyword its table left
    // to its default for a modification of the table.
    constexpr Keyword keyword(const notation::Keyword& k) { return k.size() == 0 ? Keyword{} : Keyword(text(k), k); }

    constexpr Reply reply(const notation::Reply& w)
    {
        Reply r;
        r.colour = w.colour;
        r.args = w.args;
        r.arg_count = w.arg_count;
        lay_out_reply(r, w.body, w.ending, [this](std::string_view t) { return text(t); });
        r.flood_text = text(w.flood_text);
        r.flood_count = w.flood_count;
        return r;
    }

    constexpr std::size_t size() const { return size_; }

private:
    char* texts_;
    std::size_t size_ = 0;
};

constexpr std::size_t written_keywords(const notation::Script& w)
{
    std::size_t n = 0;
    for (const notation::Rule& rule : w.rules)
        for (const notation::Keyword& k : rule.keywords) n += !k.empty();
    return n;
}

// A written keyword's key in the rules' index, as index_key gives it.
constexpr std::uint32_t written_key(const notation::Keyword& k) { return index_key(Keyword({}, k)); }

// How many blocks: one for each byte a written keyword begins with, and the empty one.
constexpr std::size_t written_index_blocks(const notation::Script& w)
{
    std::array<bool, 256> begins{};
    for (const notation::Rule& rule : w.rules)
        for (const notation::Keyword& k : rule.keywords)
            if (!k.empty()) begins[written_key(k) >> 9] = true;
    std::size_t n = 1;
    for (bool b : begins) n += b;
    return n;
}

// Whether a keyword before rule r's k-th, in rule-then-keyword order, has its key.
constexpr bool key_written_before(const notation::Script& w, std::size_t r, std::size_t k)
{
    const std::uint32_t key = written_key(w.rules[r].keywords[k]);
    for (std::size_t i = 0; i < r * max_keywords + k; ++i) {
        const notation::Keyword& before = w.rules[i / max_keywords].keywords[i % max_keywords];
        if (!before.empty() && written_key(before) == key) return true;
    }
    return false;
}

// How many keys the rules' index has: the written keywords' keys, each once.
constexpr std::size_t written_index_runs(const notation::Script& w)
{
    std::size_t n = 0;
    for (std::size_t r = 0; r < w.rules.size(); ++r)
        for (std::size_t k = 0; k < max_keywords; ++k)
            n += !w.rules[r].keywords[k].empty() && !key_written_before(w, r, k);
    return n;
}

// Not constexpr on purpose: reaching either stops the compilation.
void texts_miscounted();
void index_miscounted();

template <const notation::Script& w>
struct Tables {
    std::array<char, texts_size(w)> texts{};
    PersonaScript parts{};  // the parts that are no lists; compiled adds the lists
    std::array<Reply, w.greetings.size()> greetings{};
    std::array<Rule, w.rules.size()> rules{};
    std::array<Keyword, w.exit_words.size()> exit_words{};
    std::array<Keyword, w.quit_keys.size()> quit_keys{};
    std::array<Reply, w.farewells.size()> farewells{};
    std::array<Reply, w.idle_remarks.size()> idle_remarks{};
    std::array<std::uint16_t, 256> first{};
    std::array<std::uint16_t, written_index_blocks(w) * index_slots> blocks{};
    std::array<IndexRun, written_index_runs(w)> runs{};
    std::array<KeywordPlace, written_keywords(w)> places{};
};

// Each part is read through a range: GCC 12 fails to read, by index, the
// parts of a table that its initializer left to their defaults.
template <typename From, typename Into, typename Make>
constexpr void make_each(const From& from, Into& into, Make make)
{
    auto to = into.begin();
    for (const auto& part : from) *to++ = make(part);
}

template <const notation::Script& w>
inline constexpr Tables<w> tables_of = [] {
    Tables<w> t;
    Writer out(t.texts.data());
    auto reply = [&](const notation::Reply& r) { return out.reply(r); };
    auto keyword = [&](const notation::Keyword& k) { return out.keyword(k); };
    make_each(w.greetings, t.greetings, reply);
    t.parts.prompt = out.text(w.prompt);
    t.parts.special_name = out.keyword(w.special_name);
    t.parts.special_name_reply = out.reply(w.special_name_reply);
    t.parts.default_name_reply = out.reply(w.default_name_reply);
    t.parts.draw_scale = w.draw_scale;
    make_each(w.rules, t.rules, [&](const notation::Rule& written) {
        Rule rule;
        make_each(written.keywords, rule.keywords, keyword);
        rule.pick = written.pick;
        make_each(written.replies, rule.replies,
                  [&](const notation::Reply& r) { return is_reply(r) ? out.reply(r) : Reply{}; });
        return rule;
    });
    make_each(w.exit_words, t.exit_words, keyword);
    t.parts.exit_message = out.reply(w.exit_message);
    make_each(w.quit_keys, t.quit_keys, keyword);
    t.parts.quit_question = out.reply(w.quit_question);
    t.parts.answer_prompt = out.text(w.answer_prompt);
    make_each(w.farewells, t.farewells, reply);
    make_each(w.idle_remarks, t.idle_remarks, reply);
    if (out.size() != t.texts.size()) texts_miscounted();
    std::array<KeywordPlace, written_keywords(w)> scratch{};
    if (make_rule_index(t.rules, t.first, t.blocks, t.runs, t.places, scratch) != t.runs.size()) index_miscounted();
    return t;
}();

}  // namespace compiling

template <const notation::Script& w>
inline constexpr PersonaScript compiled = [] {
    const auto& t = compiling::tables_of<w>;
    PersonaScript s = t.parts;
    s.texts = {t.texts.data(), t.texts.size()};
    s.greetings = t.greetings;
    s.rules = t.rules;
    s.rule_index = {t.first, t.blocks, t.runs, t.places};
    s.exit_words = t.exit_words;
    s.quit_keys = t.quit_keys;
    s.farewells = t.farewells;
    s.idle_remarks = t.idle_remarks;
    return s;
}();

}  // namespace engine
