// The check of a persona read from a file, told at the places its parts
// were written (places.hpp): the findings of the data model's check turned
// into problems and warnings, the replies no draw picks told with the
// draw_scale that would pick them, and each example held to its rule.
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>

#include "engine/conversation.hpp"
#include "persona_file/messages.hpp"
#include "persona_file/notation.hpp"
#include "persona_file/places.hpp"

namespace persona_file {

using namespace engine;

namespace {

std::string number(std::size_t n) { return std::to_string(n); }

std::string decimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string place(Position p) { return number(p.line) + ":" + number(p.column); }

class Findings {
public:
    Findings(const PersonaScript& script, const Places& places, Telling& telling)
        : script_(script), p_(places), telling_(telling)
    {
    }

    // A finding of the check, as a problem at its place in the file.
    void tell(const Finding& f)
    {
        switch (f.fault) {
        case Fault::more_placeholders_than_arguments:
            if (f.given == 1) telling_.fail(reply_places(f.place).body, says::more_placeholders_one, {number(f.needed)});
            else telling_.fail(reply_places(f.place).body, says::more_placeholders, {number(f.needed), number(f.given)});
            return;
        case Fault::line_before_first_line:
            telling_.fail(reply_places(f.place).args, says::line_before_first_line);
            return;
        case Fault::special_name_reply_shows_arguments:
            telling_.fail(reply_places(f.place).args, says::special_name_reply_arguments);
            return;
        case Fault::empty_keyword:
        case Fault::no_keywords:
            return;  // not to be written in a file
        case Fault::wrong_reply_count:
            if (!p_.rules[f.place.item].damaged && p_.rules[f.place.item].replies_written <= max_replies)
                tell_reply_count(p_.rules[f.place.item].at, script_.rules[f.place.item].pick, f.given, telling_);
            return;
        case Fault::idle_remark_count:
            if (p_.idle_damaged || p_.draw_scale_damaged || p_.draw_scale.line == 0 || p_.idle_remarks_heading.line == 0)
                return;
            telling_.fail(p_.idle_remarks_heading, says::idle_remark_count,
                          {number(f.given), decimal(script_.draw_scale), number(f.needed - 1), number(f.needed)});
            return;
        case Fault::draw_scale_out_of_range:
            if (p_.draw_scale.line != 0) telling_.fail(p_.draw_scale, says::draw_scale_range);
            return;
        case Fault::hidden_keyword:
            telling_.fail(keyword_place(f.place), says::hidden_keyword,
                          {quoted(bytes(keyword_at(f.other).text)), place(keyword_place(f.other))});
            return;
        case Fault::reply_too_large:
            telling_.fail(reply_places(f.place).at, says::reply_too_large, {number(f.given), number(f.needed)});
            return;
        case Fault::name_before_name:
            telling_.fail(reply_places(f.place).args, says::name_before_name);
            return;
        case Fault::reply_never_said:
            if (p_.draw_scale_damaged || p_.draw_scale.line == 0) return;  // no draw to tell of
            never_said_.push_back(f.place);  // told with their mend, once all are known
            return;
        case Fault::reply_seldom_said: {
            if (p_.draw_scale_damaged || p_.draw_scale.line == 0) return;
            const std::string picked = number(f.given), draws = number(f.needed),
                              turns = number((f.needed + f.given / 2) / f.given);
            if (const double scale = mending_scale(f.place); scale != 0)
                telling_.warn(reply_places(f.place).at, says::seldom_said_mended,
                              {picked, draws, turns, decimal(scale), number(static_cast<std::size_t>(scale) + 1)});
            else
                telling_.warn(reply_places(f.place).at, says::seldom_said, {picked, draws, turns});
            return;
        }
        case Fault::argument_not_shown: {
            const Position at = reply_places(f.place).args;
            if (f.given == 1) telling_.warn(at, says::argument_not_shown_one);
            else if (f.given - f.needed == 1) telling_.warn(at, says::argument_not_shown_last, {number(f.given), number(f.needed)});
            else telling_.warn(at, says::arguments_not_shown, {number(f.given), number(f.needed)});
            return;
        }
        case Fault::keyword_never_matches:
            telling_.warn(keyword_place(f.place), says::keyword_never_matches);
            return;
        case Fault::text_outside_texts:
            telling_.fail({1, 1}, says::text_outside_texts);
            return;
        case Fault::rule_index_untrue:
            telling_.fail({1, 1}, says::rule_index_untrue);
            return;
        case Fault::reply_not_laid_out:
            telling_.fail({1, 1}, says::reply_not_laid_out);
            return;
        }
    }

    // The replies no draw picks, each with a draw_scale that says it; when
    // three or more share one, that is told once, at draw_scale.
    void tell_never_said()
    {
        std::vector<double> mends;
        std::map<double, std::size_t> sharing;  // how many each mend says
        for (const Place& p : never_said_) ++sharing[mends.emplace_back(mending_scale(p))];
        for (std::size_t i = 0; i < never_said_.size(); ++i) {
            const double mend = mends[i];
            const std::string idle_remarks = number(static_cast<std::size_t>(mend) + 1);
            if (std::size_t& shared = sharing[mend]; mend != 0 && shared >= 3) {
                telling_.warn(p_.draw_scale, says::never_said_shared,
                              {decimal(script_.draw_scale), number(shared), decimal(mend), idle_remarks});
                shared = 0;  // told once, with the first
            } else if (mend != 0 && shared == 0) {
                // told with the first
            } else if (mend != 0) {
                telling_.warn(reply_places(never_said_[i]).at, says::never_said_mended,
                              {decimal(script_.draw_scale), decimal(mend), idle_remarks});
            } else {
                telling_.warn(reply_places(never_said_[i]).at, says::never_said, {decimal(script_.draw_scale)});
            }
        }
    }

    // Every example reaches its own rule, the first whose keyword it begins with.
    void check_examples(const std::vector<PersonaFile::Example>& examples)
    {
        for (std::size_t i = 0; i < examples.size(); ++i) {
            const PersonaFile::Example& e = examples[i];
            std::size_t keyword = 0;
            const Rule* rule = find_rule(script_, e.line, &keyword);
            if (rule == &script_.rules[e.rule]) continue;
            if (!rule) {
                telling_.fail(p_.examples[i], says::example_reaches_none);
                continue;
            }
            const auto r = static_cast<std::size_t>(rule - script_.rules.data());
            telling_.fail(p_.examples[i], says::example_reaches_other,
                          {quoted(bytes(rule->keywords[keyword].text)), place(p_.rules[r].keywords[keyword])});
        }
    }

private:
    std::string_view bytes(ScriptText t) const { return script_.texts.substr(t.at, t.size); }

    const ReplyPlaces& reply_places(Place p) const
    {
        switch (p.part) {
        case Part::greeting: return p_.greetings[p.item];
        case Part::special_name_reply: return p_.special_name_reply;
        case Part::default_name_reply: return p_.default_name_reply;
        case Part::rule_reply: return p_.rules[p.item].replies[p.sub];
        case Part::exit_message: return p_.exit_message;
        case Part::quit_question: return p_.quit_question;
        case Part::farewell: return p_.farewells[p.item];
        default: return p_.idle_remarks[p.item];
        }
    }

    Position keyword_place(Place p) const
    {
        switch (p.part) {
        case Part::rule_keyword: return p_.rules[p.item].keywords[p.sub];
        case Part::exit_word: return p_.exit_words[p.item];
        case Part::quit_key: return p_.quit_keys[p.item];
        default: return p_.special_name;
        }
    }

    const Keyword& keyword_at(Place p) const
    {
        switch (p.part) {
        case Part::rule_keyword: return script_.rules[p.item].keywords[p.sub];
        case Part::exit_word: return script_.exit_words[p.item];
        default: return script_.quit_keys[p.item];
        }
    }

    // The least draw_scale, a whole number and a tenth, under which the
    // reply at `place` is said in at least one of 1,000 turns that come to
    // it; 0 when none is within 200 of the file's.  It depends on the pick
    // and the reply's place in it (or the remark's draw), never on the rule:
    // worked out once for each.
    double mending_scale(Place place)
    {
        const bool idle = place.part == Part::idle_remark;
        const std::size_t kind = idle ? place.item : static_cast<std::size_t>(script_.rules[place.item].pick);
        const std::array<std::size_t, 3> key{idle, kind, idle ? 0 : place.sub};
        if (const auto known = mends_.find(key); known != mends_.end()) return known->second;
        return mends_[key] = first_mending_scale(place);
    }

    double first_mending_scale(Place place) const
    {
        const int from = static_cast<int>(script_.draw_scale);
        for (int whole = from; whole < from + 200 && whole < 32767; ++whole) {
            const double scale = whole + 0.1;
            std::uint32_t picked = 0;
            for (std::uint32_t r = 0; r < draw_values; ++r) {
                const int d = draw_for(static_cast<int>(r), scale);
                picked += place.part == Part::idle_remark ? static_cast<std::size_t>(d) == place.item
                                                          : reply_for(script_.rules[place.item].pick, d) == place.sub;
            }
            if (picked * 1000 >= draw_values) return scale;
        }
        return 0;
    }

    const PersonaScript& script_;
    const Places& p_;
    Telling& telling_;
    std::vector<Place> never_said_;
    std::map<std::array<std::size_t, 3>, double> mends_;  // mending_scale's, by what it depends on
};

}  // namespace

void tell_reply_count(Position at, Pick pick, std::size_t given, Telling& telling)
{
    const std::size_t needed = replies_needed(pick);
    const std::string_view word = pick_words[static_cast<std::size_t>(pick)];
    if (needed == 1) telling.fail(at, says::pick_needs_one, {word, number(given)});
    else telling.fail(at, says::pick_needs, {word, number(needed), number(given)});
}

void check_persona(const PersonaScript& script, const std::vector<PersonaFile::Example>& examples,
                   const Places& places, Telling& telling)
{
    Findings findings(script, places, telling);
    check_script(script, [&](const Finding& f) { findings.tell(f); });
    findings.tell_never_said();
    if (std::all_of(telling.problems.begin(), telling.problems.end(), [](const Problem& p) { return p.warning; }))
        findings.check_examples(examples);
}

}  // namespace persona_file
