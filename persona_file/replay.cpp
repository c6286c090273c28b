// Transcripts held again (replay.hpp).
#include "persona_file/replay.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "pc9801/sequences.hpp"
#include "persona_file/notation.hpp"

namespace persona_file {

// Builds one line such as "name:12: turn 3, draw 5: rule 2, keyword ..., reply 1 of 4". The turn
// holds indexes from 0 into script_, and they are used unchecked, so it must come from a
// conversation held with that same script. Rules and replies are printed counting from 1, while an
// idle remark's index is printed as it stands.
std::string TurnNames::operator()(const engine::Turn& t) const
{
    std::string where;
    // Fills in the file and line only when lines_ is set and has an entry for the item; otherwise
    // `where` stays empty and the text begins at "turn".
    auto at = [&](const std::vector<std::size_t> PersonaFile::Lines::*lines, std::size_t item) {
        if (lines_ && item < (lines_->*lines).size())
            where = std::string(name_) + ":" + std::to_string((lines_->*lines)[item]) + ": ";
    };
    auto keyword = [&](const engine::Keyword& k) { return quoted(script_.text(k.text)); };
    char turn[64];
    // With 32-bit ints the longest text is 14 fixed characters and two numbers of 11, so 36 and
    // the ending NUL fit in 64.
    std::snprintf(turn, sizeof turn, "turn %d, draw %d: ", t.number, t.draw);
    switch (t.by) {
    case engine::Turn::By::rule: {
        const engine::Rule& rule = script_.rules[t.item];
        at(&PersonaFile::Lines::rules, t.item);
        return where + turn + "rule " + std::to_string(t.item + 1) + ", keyword " + keyword(rule.keywords[t.keyword]) +
               ", reply " + std::to_string(t.reply + 1) + " of " + std::to_string(engine::reply_count(rule));
    }
    case engine::Turn::By::exit_word:
        at(&PersonaFile::Lines::exit_words, t.item);
        return where + turn + "exit word " + keyword(script_.exit_words[t.item]);
    case engine::Turn::By::quit_key:
        at(&PersonaFile::Lines::quit_keys, t.item);
        return where + turn + "quit key " + keyword(script_.quit_keys[t.item]);
    case engine::Turn::By::idle_remark:
        at(&PersonaFile::Lines::idle_remarks, t.item);
        return where + turn + "no rule, idle remark " + std::to_string(t.item);
    }
    return where + turn;
}

// Turns raw output back into the notation of a persona file: a colour word and a quoted body for
// each coloured stretch, and a bare quoted text for whatever lies between, joined by spaces. Empty
// input gives a pair of quotes, so that a message still shows something.
std::string in_notation(std::string_view said)
{
    std::string out;
    auto add = [&](std::string piece) {
        if (!out.empty()) out += ' ';
        out += piece;
    };
    for (std::size_t i = 0; i < said.size();) {
        // The index found here also picks the word from colour_words, so the two tables must keep
        // the same order. An index equal to the table's size means that no colour begins at i.
        std::size_t colour = 0;
        while (colour < std::size(pc9801::colours) && !said.substr(i).starts_with(pc9801::colours[colour])) ++colour;
        if (colour < std::size(pc9801::colours)) {
            const std::size_t body = i + pc9801::colours[colour].size();
            const std::size_t end = said.find(pc9801::default_attributes, body);
            if (end != std::string_view::npos) {
                add(std::string(colour_words[colour]) + " " + quoted(said.substr(body, end - body)));
                i = end + pc9801::default_attributes.size();
                continue;
            }
        }
        // Plain text, or a colour that is never closed by default_attributes. Searching from i + 1
        // makes sure the loop moves on even when a colour sequence stands at i itself. Other
        // escape sequences do not end the piece; they stay inside its quotes.
        std::size_t next = said.find('\x1b', i + 1);
        while (next != std::string_view::npos &&
               std::none_of(std::begin(pc9801::colours), std::end(pc9801::colours),
                            [&](std::string_view c) { return said.substr(next).starts_with(c); }))
            next = said.find('\x1b', next + 1);
        const std::size_t end = next == std::string_view::npos ? said.size() : next;
        add(quoted(said.substr(i, end - i)));
        i = end;
    }
    return out.empty() ? "\"\"" : out;
}

namespace {

// The two texts (UTF-8) cut to what lies around their first difference.
void cut_around_difference(std::string& one, std::string& other)
{
    constexpr std::size_t around = 60;
    // The first differing byte, found before either text is cut, so both are cut around the same
    // place. With d = 100 in texts of 200 bytes, bytes 40 to 160 are kept, widened where an edge
    // would split a UTF-8 character.
    std::size_t d = 0;
    while (d < one.size() && d < other.size() && one[d] == other[d]) ++d;
    auto cut = [&](std::string& s) {
        std::size_t from = d > around ? d - around : 0, to = std::min(s.size(), d + around);
        while (from > 0 && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) --from;
        while (to < s.size() && (static_cast<unsigned char>(s[to]) & 0xC0) == 0x80) ++to;
        s = (from > 0 ? "…" : "") + s.substr(from, to - from) + (to < s.size() ? "…" : "");
    };
    cut(one), cut(other);
}

}  // namespace

Replay::Replay(const Transcript& t, const char* name, const TurnNames& names, const messages::Catalogue* language)
    : MemoryHost("", t.hour, t.minute, t.second), t_(t), name_(name), names_(names), language_(language)
{
}

Replay::~Replay() = default;

// Hands out the transcript's typed entries as input, in pieces of at most `room` bytes: an entry
// of 10 bytes read with room for 4 comes as 4, 4 and 2. Returning 0 ends the input, as happens
// when the entries run out or the next one is not typed.
std::size_t Replay::read_input(char* into, std::size_t room)
{
    // Only before the first piece of an entry: what was said since the last one is compared now.
    // This must precede the check below, because it moves next_ past the said entry.
    if (typed_at_ == 0) compare_said();
    if (next_ >= t_.entries.size() || !t_.entries[next_].typed) return 0;
    const std::string& bytes = t_.entries[next_].bytes;
    if (bytes.empty()) return ++next_, 0;  // the end of input
    const std::size_t n = std::min(room, bytes.size() - typed_at_);
    std::memcpy(into, bytes.data() + typed_at_, n);
    typed_at_ += n;
    if (typed_at_ == bytes.size()) typed_at_ = 0, ++next_;
    return n;
}

// To be called once the conversation is over: the last output has had no read after it to compare
// it. Entries still left are told as one difference, at the first of them.
void Replay::finish()
{
    compare_said();
    if (next_ < t_.entries.size()) {
        differences_.push_back(told(N_("{1}:{2}: the conversation ended before this line"),
                                    {name_, std::to_string(t_.entries[next_].line)}));
        ++count_;
        fits_ = false;
    }
}

std::string Replay::told(const char* text, std::initializer_list<std::string_view> arguments) const
{
    return messages::said(language_, text, arguments);
}

// Compares the output gathered since the last comparison with the said entry at next_, if there is
// one. One difference adds several lines to differences_ but only one to count_. Surplus speech
// clears fits_, as there is no entry to hold it; a text that merely differs leaves fits_ alone.
void Replay::compare_said()
{
    const std::string by = spoke_.empty() ? told(N_("before the first turn"), {}) : told(N_("by {1}"), {spoke_});
    if (next_ >= t_.entries.size() || t_.entries[next_].typed) {
        if (!output.empty()) {
            const std::string line = std::to_string(t_.entries.empty() ? 1 : t_.entries.back().line);
            std::string more = in_notation(output), none;
            // Against an empty text the difference lies at byte 0, so this simply keeps about the
            // first 60 bytes.
            cut_around_difference(more, none);
            differences_.push_back(told(N_("{1}:{2}: the persona says more than the transcript has, {3}:"), {name_, line, by}));
            differences_.push_back(std::string(name_) + ":" + line + ":   " + more);
            ++count_;
            fits_ = false;
        }
    } else {
        const Transcript::Entry& e = t_.entries[next_++];
        // Kept even when the text is unchanged, in the order of the entries.
        now_.emplace_back(e.line, output);
        if (e.bytes != output) {
            std::string recorded = in_notation(e.bytes), now = in_notation(output);
            cut_around_difference(recorded, now);
            const std::string line = std::to_string(e.line);
            differences_.push_back(told(N_("{1}:{2}: the persona says otherwise, {3}:"), {name_, line, by}));
            differences_.push_back(told(N_("{1}:{2}:   recorded: {3}"), {name_, line, recorded}));
            differences_.push_back(told(N_("{1}:{2}:   now:      {3}"), {name_, line, now}));
            ++count_;
        }
    }
    // On every path, so that the next comparison sees only what is said after this one.
    output.clear();
}

// Copies the transcript, replacing the lines listed in `now` with what the persona says now. Lines
// count from 1 and k only moves forward, so `now` must be in rising order of line: an entry out of
// order would never match and would hold back those after it.
std::string updated_transcript(std::string_view text, const std::vector<std::pair<std::size_t, std::string>>& now)
{
    std::string out;
    std::size_t number = 1, k = 0;
    for (std::size_t from = 0; from < text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        std::string_view line = text.substr(from, end - from);
        from = end + 1;
        if (k < now.size() && now[k].first == number) {
            // The old indent is kept in front of the new text. No line ending is added here,
            // unlike below, so it has to come from transcript_line.
            const std::size_t indent = line.find_first_not_of(" \t");
            out += std::string(line.substr(0, indent)) + transcript_line(false, now[k++].second);
        } else {
            // A last line without a line feed is copied without one.
            out += std::string(line) + (end < text.size() ? "\n" : "");
        }
    }
    return out;
}

}  // namespace persona_file
