// What the engine relies on in a script.  check_script reports every way a
// script falls short of it; script_is_sound, which the built-in scripts
// assert when they compile, is a script with nothing to report; the reader
// of persona files tells each finding at its place in the file.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/random.hpp"
#include "engine/script.hpp"

namespace engine {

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
    rule_index_untrue,                 // the rules' index is not the rules
    reply_not_laid_out,                // a reply's texts do not lie as lay_out_reply lays them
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
    return flood + colour_sequence(r.colour).size() + r.body.size + shown * max_argument_size + reset_sequence.size() +
           r.ending.size;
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
// The rules' index holds every keyword of the rules, under its first byte,
// in rule-then-keyword order, and nothing else: the rules a line is tried
// against are all those it could match.
constexpr bool rule_index_is_true(const PersonaScript& s)
{
    const RuleIndex& index = s.rule_index;
    if (index.places.size() != keywords_of(s.rules)) return false;
    std::size_t place = 0;
    for (std::size_t r = 0; r < index.runs.size(); ++r) {
        const IndexRun& run = index.runs[r];
        if (run.start != place || run.count == 0 || run.count > index.places.size() - place ||
            (r > 0 && index.runs[r - 1].key >= run.key))
            return false;
        for (std::size_t i = run.start; i < run.start + run.count; ++i, ++place) {
            // A keyword of the rules, of this key, after the one before it:
            // each once, so that with as many places as keywords all are there.
            const KeywordPlace p = index.places[i];
            if (p.rule >= s.rules.size() || p.keyword >= keyword_count(s.rules[p.rule]) || key_of(s.rules, p) != run.key ||
                (i > run.start && !(index.places[i - 1] < p)))
                return false;
        }
    }
    if (place != index.places.size() || index.first.size() != 256 || index.blocks.size() % index_slots != 0 ||
        index.blocks.empty())
        return false;
    // The blocks: the empty one first, each byte's slot one past its run.
    for (std::size_t i = 0; i < index_slots; ++i)
        if (index.blocks[i] != 0) return false;
    for (std::size_t b = 0; b < 256; ++b) {
        if (index.first[b] >= index.blocks.size() / index_slots) return false;
        for (std::size_t slot = 0; index.first[b] != 0 && slot < index_slots; ++slot) {
            const std::uint16_t run = index.blocks[std::size_t{index.first[b]} * index_slots + slot];
            if (run > index.runs.size() || (run != 0 && index.runs[run - 1u].key != (b << 9 | slot))) return false;
        }
    }
    for (std::size_t r = 0; r < index.runs.size(); ++r) {
        const std::uint32_t key = index.runs[r].key;
        const std::uint16_t block = index.first[key >> 9];
        if (block == 0 || index.blocks[std::size_t{block} * index_slots + (key & 0x1FFu)] != r + 1) return false;
    }
    return true;
}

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

// Every reply lies as the engine writes it (lay_out_reply): its colour's
// sequence right before its body, the reset between its body and its
// ending.  A rule's unused replies are none.
constexpr bool replies_are_laid_out(const PersonaScript& s)
{
    auto laid_out = [&](const Reply& r) {
        const std::string_view colour = colour_sequence(r.colour);
        const std::size_t body_end = std::size_t{r.body.at} + r.body.size;
        return r.body.at >= colour.size() && s.texts.substr(r.body.at - colour.size(), colour.size()) == colour &&
               s.texts.size() - body_end >= reset_sequence.size() &&
               s.texts.substr(body_end, reset_sequence.size()) == reset_sequence &&
               r.ending.at == body_end + reset_sequence.size();
    };
    auto all = [&](std::span<const Reply> list) { return std::all_of(list.begin(), list.end(), laid_out); };
    return laid_out(s.special_name_reply) && laid_out(s.default_name_reply) && laid_out(s.exit_message) &&
           laid_out(s.quit_question) && all(s.greetings) && all(s.farewells) && all(s.idle_remarks) &&
           std::all_of(s.rules.begin(), s.rules.end(), [&](const Rule& rule) {
               return all(std::span<const Reply>(rule.replies.data(), reply_count(rule)));
           });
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
    if (!rule_index_is_true(s)) return report(Finding{Fault::rule_index_untrue, Place{Part::texts}});
    if (!replies_are_laid_out(s)) return report(Finding{Fault::reply_not_laid_out, Place{Part::texts}});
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

}  // namespace engine
