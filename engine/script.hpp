// The persona data model: everything a persona is, as constant data the
// conversation engine runs.  A script is written as tables of rows, e.g.
//
//     {{"はい"_sj, "うむ"_sj}, three, {red("なにが「%s」だ！"_sj, line), ...}},
//
// and checked at compile time by `script_is_sound` (see the end of this file).
// Texts are CP932 bytes; every length counts bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

enum class Colour : std::uint8_t { black, red, green, yellow, blue, magenta, cyan };

// What a "%s" in a body shows.
enum class ReplyArg : std::uint8_t {
    Line,  // the current line, without its line end
    Name,  // the word read at the start of the conversation
};

// How a rule chooses among its replies (see choose_reply).
enum class Pick : std::uint8_t { Fixed, Three, ThreeWide, Four };

// A keyword matches a text that begins with its bytes.
struct Keyword {
    std::string_view text;
    std::uint8_t length = 0;  // bytes compared: always the text's own length
    std::uint16_t head = 0;   // its first two bytes (one, for a one-byte keyword) and
    std::uint16_t mask = 0;   // which of them count: to pass over a keyword fast

    constexpr Keyword() = default;
    constexpr Keyword(std::string_view t)
        : text(t), length(static_cast<std::uint8_t>(t.size())), head(head_of(t)),
          mask(t.size() >= 2 ? 0xFFFF : t.size() == 1 ? 0xFF00 : 0)
    {
    }

    // The first two bytes of a text as one number; a one-byte text's second byte counts as 0.
    static constexpr std::uint16_t head_of(std::string_view t)
    {
        unsigned first = t.empty() ? 0u : static_cast<unsigned char>(t[0]);
        unsigned second = t.size() < 2 ? 0u : static_cast<unsigned char>(t[1]);
        return static_cast<std::uint16_t>(first << 8 | second);
    }
};

inline constexpr std::size_t max_args = 5;

struct Reply {
    Colour colour = Colour::black;
    std::string_view body;                     // "%s" shows the next argument
    std::array<ReplyArg, max_args> args{};     // in placeholder order
    std::uint8_t arg_count = 0;
    std::string_view ending = "\n";            // written after the reset
    std::string_view flood_text;               // written flood_count times before the reply,
    int flood_count = 0;                       // then the screen is cleared
};

inline constexpr std::size_t max_keywords = 5;
inline constexpr std::size_t max_replies = 4;

struct Rule {
    std::array<Keyword, max_keywords> keywords;  // tried in order; unused entries are empty
    Pick pick = Pick::Fixed;
    std::array<Reply, max_replies> replies;      // Reply 1 first
};

// The rules' keywords sorted by their first two bytes, for finding the rule
// a line begins with without trying them all (see keyword_index below).
struct KeywordEntry {
    std::uint16_t head;    // the keyword's first two bytes
    std::uint8_t rule;     // its rule's position in `rules`
    std::uint8_t keyword;  // its position in the rule's keywords
};

struct PersonaScript {
    std::span<const Reply> greetings;      // rendered in order at the start
    std::string_view prompt;               // after the greetings and after every turn
    Keyword special_name;                  // tested against the start of the name
    Reply special_name_reply;
    Reply default_name_reply;              // may echo the name
    double draw_scale;                     // the draw runs from 0 to trunc(draw_scale)
    std::span<const Rule> rules;           // tried in order; the first match wins
    std::span<const KeywordEntry> keyword_index;  // keyword_index<rules>, or empty to try every rule
    std::span<const Keyword> exit_words;   // end the conversation at once
    Reply exit_message;                    // rendered before the bell
    std::span<const Keyword> quit_keys;    // start the quit handshake
    Reply quit_question;
    std::string_view answer_prompt;        // after the quit question
    std::span<const Reply> farewells;      // rendered in order on a yes
    std::span<const Reply> idle_remarks;   // one for every draw
};

// ---------------------------------------------------------------------------
// The words a script's rows are written in: `using namespace engine::notation`.

namespace notation {

inline constexpr Pick fixed = Pick::Fixed;
inline constexpr Pick three = Pick::Three;
inline constexpr Pick three_wide = Pick::ThreeWide;
inline constexpr Pick four = Pick::Four;
inline constexpr ReplyArg line = ReplyArg::Line;
inline constexpr ReplyArg name = ReplyArg::Name;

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
// The index of a script's rules: keyword_index<rules>, a constant built when
// the script compiles.  Only keywords of two bytes or more can be indexed.

template <std::size_t R>
constexpr std::size_t indexed_keyword_count(const std::array<Rule, R>& rules)
{
    std::size_t n = 0;
    for (const Rule& rule : rules)
        for (const Keyword& k : rule.keywords) n += k.length > 0;
    return n;
}

template <const auto& rules>
inline constexpr auto keyword_index = [] {
    std::array<KeywordEntry, indexed_keyword_count(rules)> entries{};
    std::size_t n = 0;
    for (std::size_t r = 0; r < rules.size(); ++r)
        for (std::size_t k = 0; k < max_keywords && rules[r].keywords[k].length > 0; ++k)
            entries[n++] = {rules[r].keywords[k].head, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(k)};
    // By head, and among equal heads in the order the rules are tried.
    std::sort(entries.begin(), entries.end(), [](const KeywordEntry& a, const KeywordEntry& b) {
        return a.head != b.head ? a.head < b.head : a.rule != b.rule ? a.rule < b.rule : a.keyword < b.keyword;
    });
    return entries;
}();

// ---------------------------------------------------------------------------
// What the engine relies on, checked when the script compiles.

constexpr std::size_t keyword_count(const Rule& rule)
{
    std::size_t n = 0;
    while (n < max_keywords && !rule.keywords[n].text.empty()) ++n;
    return n;
}

constexpr std::size_t replies_needed(Pick pick)
{
    return pick == Pick::Fixed ? 1 : pick == Pick::Four ? 4 : 3;
}

constexpr std::size_t reply_count(const Rule& rule)
{
    std::size_t n = 0;
    while (n < max_replies && !rule.replies[n].body.empty()) ++n;
    return n;
}

constexpr std::size_t placeholder_count(std::string_view body)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < body.size(); ++i)
        if (body[i] == '%' && body[i + 1] == 's') ++n, ++i;
    return n;
}

constexpr bool reply_is_sound(const Reply& r, bool before_first_line)
{
    if (placeholder_count(r.body) > r.arg_count) return false;
    for (std::size_t i = 0; i < r.arg_count; ++i)
        if (before_first_line && r.args[i] == ReplyArg::Line) return false;
    return true;
}

constexpr bool begins_with(std::string_view text, const Keyword& k)
{
    return text.starts_with(k.text.substr(0, k.length));
}

// Every keyword can be reached: none begins with a keyword tried before it.
constexpr bool keywords_reachable(const PersonaScript& s)
{
    std::array<Keyword, 512> seen{};
    std::size_t n = 0;
    auto add = [&](const Keyword& k) {
        for (std::size_t i = 0; i < n; ++i)
            if (begins_with(k.text, seen[i])) return false;
        if (n == seen.size()) return false;
        seen[n++] = k;
        return true;
    };
    for (const Rule& rule : s.rules)
        for (std::size_t i = 0; i < keyword_count(rule); ++i)
            if (!add(rule.keywords[i])) return false;
    for (const Keyword& k : s.exit_words)
        if (!add(k)) return false;
    for (const Keyword& k : s.quit_keys)
        if (!add(k)) return false;
    return true;
}

// An index holds every keyword of the rules once, each of two bytes or more.
constexpr bool index_is_sound(const PersonaScript& s)
{
    if (s.keyword_index.empty()) return true;
    std::size_t keywords = 0;
    for (const Rule& rule : s.rules)
        for (std::size_t i = 0; i < keyword_count(rule); ++i) {
            if (rule.keywords[i].length < 2 || s.rules.size() > 255) return false;
            ++keywords;
        }
    if (keywords != s.keyword_index.size()) return false;
    for (const KeywordEntry& e : s.keyword_index)
        if (e.rule >= s.rules.size() || e.keyword >= keyword_count(s.rules[e.rule]) ||
            s.rules[e.rule].keywords[e.keyword].head != e.head)
            return false;
    return true;
}

constexpr bool script_is_sound(const PersonaScript& s)
{
    if (!index_is_sound(s)) return false;
    if (s.draw_scale < 0 || s.idle_remarks.size() != static_cast<std::size_t>(s.draw_scale) + 1)
        return false;
    if (s.special_name.length == 0) return false;
    for (const Reply& r : s.greetings)
        if (!reply_is_sound(r, true)) return false;
    if (!reply_is_sound(s.special_name_reply, true) || s.special_name_reply.arg_count != 0) return false;
    if (!reply_is_sound(s.default_name_reply, true)) return false;
    for (const Rule& rule : s.rules) {
        if (keyword_count(rule) == 0 || reply_count(rule) != replies_needed(rule.pick)) return false;
        for (std::size_t i = 0; i < reply_count(rule); ++i)
            if (!reply_is_sound(rule.replies[i], false)) return false;
    }
    for (const Reply* r : {&s.exit_message, &s.quit_question})
        if (!reply_is_sound(*r, false)) return false;
    for (const Reply& r : s.farewells)
        if (!reply_is_sound(r, false)) return false;
    for (const Reply& r : s.idle_remarks)
        if (!reply_is_sound(r, false)) return false;
    return keywords_reachable(s);
}

}  // namespace engine
