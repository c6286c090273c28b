// The persona data model: everything a persona is, as constant data the
// conversation engine runs.  A script is written in the notation below as
// tables of rows, e.g.
//
//     {{"はい"_sj, "うむ"_sj}, three, {red("なにが「%s」だ！"_sj, line), ...}},
//
// made into the model by `compiled` and checked by `script_is_sound`, both
// while the program compiles (see the end of this file); a persona file is
// read into the same model (persona_file/persona_file.hpp) and checked by the
// same code.  Texts are CP932 bytes; every length counts bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/random.hpp"

namespace engine {

enum class Colour : std::uint8_t { black, red, green, yellow, blue, magenta, cyan };

// What a "%s" in a body shows.
enum class ReplyArg : std::uint8_t {
    Line,  // the current line, without its line end
    Name,  // the word read at the start of the conversation
};

// How a rule chooses among its replies (see choose_reply).
enum class Pick : std::uint8_t { Fixed, Three, ThreeWide, Four };

// A text of a script: `size` bytes from `at` in the script's texts (see
// PersonaScript).  Rules, replies and keywords hold no pointers: their
// tables are constant data as they lie in the program, and only the few
// spans of the PersonaScript itself are relocated at its start.
struct ScriptText {
    std::uint32_t at = 0;
    std::uint32_t size = 0;

    constexpr bool empty() const { return size == 0; }
};

// A keyword matches a text that begins with its bytes.
struct Keyword {
    ScriptText text;
    std::uint16_t head = 0;   // its first two bytes (one, for a one-byte keyword) and
    std::uint16_t mask = 0;   // which of them count: to pass over a keyword fast
    std::uint8_t length = 0;  // bytes compared: always the text's own size

    constexpr Keyword() = default;
    // The keyword of `bytes`, which lie at `text` (of at most 255 bytes).
    constexpr Keyword(ScriptText t, std::string_view bytes)
        : text(t), head(head_of(bytes)), mask(bytes.size() >= 2 ? 0xFFFF : bytes.size() == 1 ? 0xFF00 : 0),
          length(static_cast<std::uint8_t>(bytes.size()))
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
    std::array<ReplyArg, max_args> args{};     // in placeholder order
    std::uint8_t arg_count = 0;
    ScriptText body;                           // "%s" shows the next argument
    ScriptText ending;                         // written after the reset
    ScriptText flood_text;                     // written flood_count times before the reply,
    int flood_count = 0;                       // then the screen is cleared
};

inline constexpr std::size_t max_keywords = 5;
inline constexpr std::size_t max_replies = 4;

struct Rule {
    std::array<Keyword, max_keywords> keywords;  // tried in order; unused entries are empty
    Pick pick = Pick::Fixed;
    std::array<Reply, max_replies> replies;      // Reply 1 first
};

struct PersonaScript {
    std::string_view texts;                // every text of the script, one after another
    std::span<const Reply> greetings;      // rendered in order at the start
    ScriptText prompt;                     // after the greetings and after every turn
    Keyword special_name;                  // tested against the start of the name
    Reply special_name_reply;
    Reply default_name_reply;              // may echo the name
    double draw_scale;                     // the draw runs from 0 to trunc(draw_scale)
    std::span<const Rule> rules;           // tried in order; the first match wins
    std::span<const Keyword> exit_words;   // end the conversation at once
    Reply exit_message;                    // rendered before the bell
    std::span<const Keyword> quit_keys;    // start the quit handshake
    Reply quit_question;
    ScriptText answer_prompt;              // after the quit question
    std::span<const Reply> farewells;      // rendered in order on a yes
    std::span<const Reply> idle_remarks;   // one for every draw

    // The bytes of one of its texts, which check_script has seen lie within them.
    constexpr std::string_view text(ScriptText t) const { return {texts.data() + t.at, t.size}; }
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
// What the engine relies on.  check_script reports every way a script falls
// short of it; script_is_sound, which the built-in scripts assert when they
// compile, is a script with nothing to report.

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

// The pick's bands: the draw divided by 20, times the pick's scale, whole.
inline constexpr double band_divisor = 20.0;

constexpr double band_scale(Pick pick)
{
    switch (pick) {
    case Pick::Fixed: return 0.0;
    case Pick::Three: return 2.0;
    case Pick::ThreeWide: return 2.2;
    case Pick::Four: return 3.0;
    }
    return 0.0;
}

constexpr int band_for(Pick pick, int draw) { return static_cast<std::int16_t>(draw / band_divisor * band_scale(pick)); }

// Which of a rule's replies the draw picks: band 1 is Reply 1, band 2
// Reply 2, band 3 Reply 3 of four; every other band, 0 included, is the
// last reply.
constexpr std::size_t reply_for(Pick pick, int draw)
{
    if (pick == Pick::Fixed) return 0;
    const std::size_t last = replies_needed(pick) - 1;
    const int band = band_for(pick, draw);
    return band >= 1 && static_cast<std::size_t>(band) <= last ? static_cast<std::size_t>(band - 1) : last;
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

// Where in a script a finding is.
enum class Part : std::uint8_t {
    greeting,            // item: which
    special_name,
    special_name_reply,
    default_name_reply,
    draw_scale,
    rule,                // item: which rule
    rule_keyword,        // item: the rule, sub: the keyword
    rule_reply,          // item: the rule, sub: the reply
    exit_word,           // item: which
    exit_message,
    quit_key,            // item: which
    quit_question,
    farewell,            // item: which
    idle_remarks,        // the list as a whole
    idle_remark,         // item: the draw
    texts,
};

struct Place {
    Part part = Part::greeting;
    std::size_t item = 0;
    std::size_t sub = 0;
};

enum class Fault : std::uint8_t {
    more_placeholders_than_arguments,  // given: arguments, needed: placeholders
    line_before_first_line,            // a reply shown before the first line shows the line
    special_name_reply_shows_arguments,
    empty_keyword,
    no_keywords,
    wrong_reply_count,                 // given: replies, needed: for the pick
    idle_remark_count,                 // given: remarks, needed: for the draw scale
    draw_scale_out_of_range,           // not from 0 up to max_draw_scale
    hidden_keyword,                    // other: the earlier keyword it begins with
    text_outside_texts,                // a part's text does not lie within the script's texts
    reply_too_large,                   // given: the most bytes it can write, needed: max_reply_size
    name_before_name,                  // a reply shown before the name is read shows the name
    // Warnings: the script runs, but not as its author may think.
    reply_never_said,                  // no draw under the scale picks it
    reply_seldom_said,                 // given: draws of draw_values that pick it, fewer than one in 1,000
    argument_not_shown,                // given: arguments, needed: placeholders, fewer
    keyword_never_matches,             // it holds a line end, which no line holds
};

// The findings that do not keep a script from running.
constexpr bool is_warning(Fault f)
{
    return f == Fault::reply_never_said || f == Fault::reply_seldom_said || f == Fault::argument_not_shown ||
           f == Fault::keyword_never_matches;
}

struct Finding {
    Fault fault;
    Place place;
    Place other{};
    std::size_t given = 0;
    std::size_t needed = 0;
};

// The most bytes one reply may write, its flood and its arguments at their
// longest included: one line cannot make a conversation write gigabytes.
// The built-in flood writes 60,002.
inline constexpr std::size_t max_reply_size = 1 << 20;

// The most bytes an argument shows: a whole line.
inline constexpr std::size_t max_argument_size = 255;

// The values the generator gives, 0 to 32767, each as often as the next
// over its period: the chances of the draws are counted over them.
inline constexpr std::uint32_t draw_values = 32768;

// The draw is a 16-bit number: the scale stays below this.
inline constexpr double max_draw_scale = 32768.0;

// Every keyword, in the order a line is tried against them: the rules', the
// exit words, the quit keys.  visit(keyword, place, position) gives false to stop.
template <typename Visit>
constexpr void for_each_keyword(const PersonaScript& s, Visit&& visit)
{
    std::size_t position = 0;
    for (std::size_t r = 0; r < s.rules.size(); ++r)
        for (std::size_t k = 0, n = keyword_count(s.rules[r]); k < n; ++k)
            if (!visit(s.rules[r].keywords[k], Place{Part::rule_keyword, r, k}, position++)) return;
    for (std::size_t i = 0; i < s.exit_words.size(); ++i)
        if (!visit(s.exit_words[i], Place{Part::exit_word, i, 0}, position++)) return;
    for (std::size_t i = 0; i < s.quit_keys.size(); ++i)
        if (!visit(s.quit_keys[i], Place{Part::quit_key, i, 0}, position++)) return;
}

// The most bytes a reply writes: its flood, its colour, its body with every
// argument at its longest, the reset and its ending.
constexpr std::size_t most_bytes_of(const PersonaScript& s, const Reply& r)
{
    const std::size_t flood = r.flood_count > 0 ? static_cast<std::size_t>(r.flood_count) * r.flood_text.size : 0;
    const std::size_t shown = std::min<std::size_t>(placeholder_count(s.text(r.body)), r.arg_count);
    return flood + 5 + r.body.size + shown * max_argument_size + 3 + r.ending.size;
}

template <typename Report>
constexpr void check_reply(const PersonaScript& s, const Reply& r, Place place, bool before_first_line, Report& report,
                           bool before_name = false)
{
    if (before_name)
        for (std::size_t i = 0; i < r.arg_count; ++i)
            if (r.args[i] == ReplyArg::Name) {
                report(Finding{Fault::name_before_name, place});
                break;
            }
    if (const std::size_t n = placeholder_count(s.text(r.body)); n < r.arg_count)
        report(Finding{Fault::argument_not_shown, place, {}, r.arg_count, n});
    if (const std::size_t most = most_bytes_of(s, r); most > max_reply_size)
        report(Finding{Fault::reply_too_large, place, {}, most, max_reply_size});
    if (const std::size_t n = placeholder_count(s.text(r.body)); n > r.arg_count)
        report(Finding{Fault::more_placeholders_than_arguments, place, {}, r.arg_count, n});
    for (std::size_t i = 0; i < r.arg_count; ++i)
        if (before_first_line && r.args[i] == ReplyArg::Line) {
            report(Finding{Fault::line_before_first_line, place});
            break;
        }
}

// Every keyword can be reached: none begins with a keyword tried before it.
// Each keyword's earlier keywords that it begins with are looked up among
// all of them sorted by their bytes, one look by halves for each length
// the keyword could begin with: a persona of thousands of rules is checked
// at once, where comparing every pair would take a while.
template <typename Report>
constexpr void check_reachable(const PersonaScript& s, Report& report)
{
    struct Entry {
        std::string_view text;
        std::size_t position = 0;  // in the order a line is tried against them
        Place place;
    };
    std::size_t n = 0;
    for_each_keyword(s, [&](const Keyword&, Place, std::size_t) { return ++n, true; });
    Entry* const sorted = new Entry[n];
    Entry* const end = sorted + n;
    for_each_keyword(s, [&](const Keyword& k, Place place, std::size_t position) {
        sorted[position] = {s.text(k.text), position, place};
        return true;
    });
    // Equal texts lie in the order they are tried: the first of them is the one tried first.
    std::sort(sorted, end, [](const Entry& a, const Entry& b) {
        return a.text != b.text ? a.text < b.text : a.position < b.position;
    });
    for_each_keyword(s, [&](const Keyword& k, Place place, std::size_t position) {
        const std::string_view text = s.text(k.text);
        const Entry* first_hiding = nullptr;
        for (std::size_t length = 1; length <= text.size(); ++length) {
            const std::string_view head = text.substr(0, length);
            const Entry* e = std::lower_bound(sorted, end, head, [](const Entry& a, std::string_view t) { return a.text < t; });
            if (e != end && e->text == head && e->position < position &&
                (!first_hiding || e->position < first_hiding->position))
                first_hiding = e;
        }
        if (first_hiding) report(Finding{Fault::hidden_keyword, place, first_hiding->place});
        return true;
    });
    delete[] sorted;
}

// Every text of the parts lies within the script's texts, and every
// keyword compares its whole text.
constexpr bool texts_are_within(const PersonaScript& s)
{
    auto within = [&](ScriptText t) { return t.at <= s.texts.size() && t.size <= s.texts.size() - t.at; };
    auto reply_within = [&](const Reply& r) { return within(r.body) && within(r.ending) && within(r.flood_text); };
    auto keyword_within = [&](const Keyword& k) { return within(k.text) && k.length == k.text.size; };
    auto all = [](auto list, auto test) {
        for (const auto& part : list)
            if (!test(part)) return false;
        return true;
    };
    return within(s.prompt) && within(s.answer_prompt) && keyword_within(s.special_name) &&
           reply_within(s.special_name_reply) && reply_within(s.default_name_reply) &&
           reply_within(s.exit_message) && reply_within(s.quit_question) && all(s.greetings, reply_within) &&
           all(s.farewells, reply_within) && all(s.idle_remarks, reply_within) &&
           all(s.exit_words, keyword_within) && all(s.quit_keys, keyword_within) &&
           all(s.rules, [&](const Rule& rule) { return all(rule.keywords, keyword_within) && all(rule.replies, reply_within); });
}

// How often each reply is said, counted over the generator's values as the
// engine draws: a rule's reply no draw picks, or one picked in fewer than
// one of 1,000 turns that reach the rule, and such an idle remark, are
// told.  Rules without the replies their pick needs are told otherwise.
template <typename Report>
constexpr void check_draws(const PersonaScript& s, Report& report)
{
    const std::size_t draws = static_cast<std::size_t>(s.draw_scale) + 1;
    std::uint32_t* const chances = new std::uint32_t[draws]{};  // of each draw, in draw_values
    for (std::uint32_t r = 0; r < draw_values; ++r) {
        const auto d = static_cast<std::size_t>(draw_for(static_cast<int>(r), s.draw_scale));
        if (d < draws) ++chances[d];
    }
    auto tell = [&](std::uint32_t chance, Place place) {
        if (chance == 0) report(Finding{Fault::reply_never_said, place});
        else if (chance * 1000 < draw_values) report(Finding{Fault::reply_seldom_said, place, {}, chance, draw_values});
    };
    for (std::size_t r = 0; r < s.rules.size(); ++r) {
        const Rule& rule = s.rules[r];
        if (reply_count(rule) != replies_needed(rule.pick)) continue;
        std::uint32_t picked[max_replies] = {};
        for (std::size_t d = 0; d < draws; ++d) picked[reply_for(rule.pick, static_cast<int>(d))] += chances[d];
        for (std::size_t i = 0; i < reply_count(rule); ++i) tell(picked[i], Place{Part::rule_reply, r, i});
    }
    if (s.idle_remarks.size() == draws)
        for (std::size_t d = 0; d < draws; ++d) tell(chances[d], Place{Part::idle_remark, d, 0});
    delete[] chances;
}

// Calls report(Finding) for each fault, in the order of the script's parts.
// A text outside the texts is the one fault told alone: nothing else can
// be read.
template <typename Report>
constexpr void check_script(const PersonaScript& s, Report&& report)
{
    if (!texts_are_within(s)) return report(Finding{Fault::text_outside_texts, Place{Part::texts}});
    for (std::size_t i = 0; i < s.greetings.size(); ++i)
        check_reply(s, s.greetings[i], Place{Part::greeting, i, 0}, true, report, true);
    if (s.special_name.length == 0) report(Finding{Fault::empty_keyword, Place{Part::special_name}});
    check_reply(s, s.special_name_reply, Place{Part::special_name_reply}, true, report);
    if (s.special_name_reply.arg_count != 0)
        report(Finding{Fault::special_name_reply_shows_arguments, Place{Part::special_name_reply}});
    check_reply(s, s.default_name_reply, Place{Part::default_name_reply}, true, report);

    const bool scale_sound = s.draw_scale >= 0 && s.draw_scale < max_draw_scale;
    if (!scale_sound) report(Finding{Fault::draw_scale_out_of_range, Place{Part::draw_scale}});
    if (scale_sound && s.idle_remarks.size() != static_cast<std::size_t>(s.draw_scale) + 1)
        report(Finding{Fault::idle_remark_count, Place{Part::idle_remarks}, {}, s.idle_remarks.size(),
                       static_cast<std::size_t>(s.draw_scale) + 1});

    for (std::size_t r = 0; r < s.rules.size(); ++r) {
        const Rule& rule = s.rules[r];
        if (keyword_count(rule) == 0) report(Finding{Fault::no_keywords, Place{Part::rule, r, 0}});
        if (reply_count(rule) != replies_needed(rule.pick))
            report(Finding{Fault::wrong_reply_count, Place{Part::rule, r, 0}, {}, reply_count(rule),
                           replies_needed(rule.pick)});
        for (std::size_t i = 0; i < reply_count(rule); ++i)
            check_reply(s, rule.replies[i], Place{Part::rule_reply, r, i}, false, report);
    }
    for (std::size_t i = 0; i < s.exit_words.size(); ++i)
        if (s.exit_words[i].length == 0) report(Finding{Fault::empty_keyword, Place{Part::exit_word, i, 0}});
    check_reply(s, s.exit_message, Place{Part::exit_message}, false, report);
    for (std::size_t i = 0; i < s.quit_keys.size(); ++i)
        if (s.quit_keys[i].length == 0) report(Finding{Fault::empty_keyword, Place{Part::quit_key, i, 0}});
    check_reply(s, s.quit_question, Place{Part::quit_question}, false, report);
    for (std::size_t i = 0; i < s.farewells.size(); ++i)
        check_reply(s, s.farewells[i], Place{Part::farewell, i, 0}, false, report);
    for (std::size_t i = 0; i < s.idle_remarks.size(); ++i)
        check_reply(s, s.idle_remarks[i], Place{Part::idle_remark, i, 0}, false, report);

    check_reachable(s, report);
    for_each_keyword(s, [&](const Keyword& k, Place place, std::size_t) {
        if (s.text(k.text).find('\n') != std::string_view::npos) report(Finding{Fault::keyword_never_matches, place});
        return true;
    });
    if (scale_sound) check_draws(s, report);
}

// The script runs as the engine needs it: no finding but warnings.
constexpr bool script_is_sound(const PersonaScript& s)
{
    bool sound = true;
    check_script(s, [&](const Finding& f) { sound = sound && is_warning(f.fault); });
    return sound;
}

// Nothing to tell at all, not even a warning: the built-in scripts are so.
constexpr bool script_is_clean(const PersonaScript& s)
{
    bool clean = true;
    check_script(s, [&](const Finding&) { clean = false; });
    return clean;
}

// ---------------------------------------------------------------------------
// From the notation to the model: compiled<script> is the PersonaScript of a
// written script, made while the program compiles.  Its texts are copied one
// after another into one array; every part says where its own lie.

namespace compiling {

constexpr std::size_t size_of(const notation::Reply& r)
{
    return r.body.size() + r.ending.size() + r.flood_text.size();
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
        r.body = text(w.body);
        r.ending = text(w.ending);
        r.flood_text = text(w.flood_text);
        r.flood_count = w.flood_count;
        return r;
    }

    constexpr std::size_t size() const { return size_; }

private:
    char* texts_;
    std::size_t size_ = 0;
};

// Not constexpr on purpose: reaching it stops the compilation.
void texts_miscounted();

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
    s.exit_words = t.exit_words;
    s.quit_keys = t.quit_keys;
    s.farewells = t.farewells;
    s.idle_remarks = t.idle_remarks;
    return s;
}();

}  // namespace engine
