// Reading a persona file line by line into the persona data model and
// checking it.  Start at PersonaFile::read.
#include "persona_file/persona_file.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>

#include "cp932/cp932.hpp"
#include "engine/conversation.hpp"
#include "persona_file/messages.hpp"
#include "persona_file/notation.hpp"
#include "persona_file/places.hpp"

namespace persona_file {

using namespace engine;

namespace {

// A word of the file, as a message shows it.
std::string in_quotes(std::string_view word)
{
    std::string quoted = "'";  // appended, not added: GCC 12 sees an overlap in "'" + text
    return quoted.append(word) += '\'';
}

template <std::size_t N>
std::optional<std::size_t> position_in(const std::string_view (&words)[N], std::string_view word)
{
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == word) return i;
    return std::nullopt;
}

}  // namespace

bool read_decimal(std::string_view text, double& value)
{
    std::size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    at += negative;
    std::uint64_t digits = 0;  // the significant digits, as one whole number
    int count = 0, scale = 0;  // how many digits; the power of ten they are short of the value
    bool any = false, point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        any = true;
        if (digits == 0 && c == '0') {
            scale -= point;  // a leading zero: only where the digits begin
            continue;
        }
        if (++count > 15) return false;
        digits = digits * 10 + static_cast<unsigned>(c - '0');
        scale -= point;
    }
    if (!any) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool down = at < text.size() && text[at] == '-';
        at += down || (at < text.size() && text[at] == '+');
        if (at == text.size()) return false;
        int exponent = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            exponent = std::min(exponent * 10 + (text[at] - '0'), 10000);
        scale += down ? -exponent : exponent;
    }
    if (at != text.size()) return false;
    // Fifteen digits are exact as a double, and so is every power of ten up
    // to 1e22: one product or quotient of the two is the nearest double.
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double v = static_cast<double>(digits);
    if (digits == 0) {
        v = 0;
    } else if (scale < -22) {
        return false;  // below 1e-7: no draw scale is written so
    } else if (scale < 0) {
        v /= powers[-scale];
    } else {
        for (; scale > 22; scale -= 22) v *= powers[22];  // far beyond any draw scale, and said so
        v *= powers[scale];
    }
    value = negative ? -v : v;
    return true;
}

struct PersonaFile::Storage {
    std::string texts;  // the CP932 of every text, one after another
    std::vector<Reply> greetings, farewells, idle_remarks;
    std::vector<Rule> rules;
    std::vector<Keyword> exit_words, quit_keys;
    std::vector<PersonaFile::Example> examples;
    std::vector<std::uint16_t> first, blocks;  // the rules' index
    std::vector<IndexRun> runs;
    std::vector<KeywordPlace> places;
};

const std::vector<PersonaFile::Example>& PersonaFile::examples() const { return storage_->examples; }

namespace {

// One pass over the file's lines.  Each line is one statement or one reply
// of the list above it; the first problem in a line ends its reading.
class Reader {
public:
    Reader(PersonaScript& script, PersonaFile::Storage& s, Telling telling, PersonaFile::Lines& lines)
        : script_(script), s_(s), telling_(telling), lines_(lines)
    {
    }

    void read(std::string_view text)
    {
        s_.texts.reserve(text.size() + 1);  // about what they take: no text is longer in CP932 than in the file
        s_.texts += '\n';                  // the ending of a reply that names none
        line_feed_ = {0, 1};
        // A reply the file lacks, or could not be read, is an empty one, laid out as any.
        Reply unread;
        lay_out_reply(unread, "", "\n", [this](std::string_view t) { return put(t); });
        for (Reply* r : {&script_.special_name_reply, &script_.default_name_reply, &script_.exit_message,
                         &script_.quit_question})
            *r = unread;
        for (std::size_t number = 1; !text.empty(); ++number) {
            // A line ends with LF, CR LF, or a CR alone (as old editors end them).
            const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
            std::string_view line = text.substr(0, end);
            const bool cr_lf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
            text.remove_prefix(std::min(end + (cr_lf ? 2 : 1), text.size()));
            start_line(line, number);
            if (well_formed())
                statement();
            else
                damage_open_list();
        }
        finish();
    }

private:
    enum class List { none, greetings, farewells, idle_remarks, rule, dropped };

    // --- The line and the place in it ------------------------------------------

    void start_line(std::string_view line, std::size_t number)
    {
        line_ = line;
        line_number_ = number;
        at_ = 0;
        column_ = 1;
    }

    Position here() const { return {line_number_, column_}; }

    bool fail(Position where, const char* text, std::initializer_list<std::string_view> arguments = {})
    {
        return telling_.fail(where, text, arguments);
    }
    bool fail(const char* text, std::initializer_list<std::string_view> arguments = {})
    {
        return fail(here(), text, arguments);
    }

    // The whole line is UTF-8, else its first bad byte is told.
    bool well_formed()
    {
        std::size_t column = 1;
        for (std::size_t i = 0; i < line_.size(); ++column) {
            const std::size_t n = cp932::decode_utf8(line_.substr(i)).length;
            if (n == 0) {
                return fail({line_number_, column}, says::not_utf8, {byte_named(line_[i])});
            }
            i += n;
        }
        return true;
    }

    char peek() const { return at_ < line_.size() ? line_[at_] : '\0'; }

    // One character on; the line is known to be well-formed UTF-8.
    void step()
    {
        at_ += cp932::utf8_length(static_cast<unsigned char>(line_[at_]));
        ++column_;
    }

    void skip_space()
    {
        while (peek() == ' ' || peek() == '\t') step();
    }

    // Nothing but space and a comment is left.
    bool at_end()
    {
        skip_space();
        return at_ == line_.size() || peek() == '#';
    }

    // What comes next, for a message: a word or a character.
    std::string next_thing() const
    {
        if (at_ == line_.size()) return telling_.said(says::end_of_line);
        std::size_t n = 1;
        if (is_word_char(peek()))
            while (at_ + n < line_.size() && is_word_char(line_[at_ + n])) ++n;
        else
            n = cp932::decode_utf8(line_.substr(at_)).length;
        std::string thing = "'";  // appended, not added: GCC 12 sees an overlap in "'" + text
        const auto c = static_cast<unsigned char>(peek());
        if (c < 0x20 || c == 0x7F) {  // a control byte, NUL among them, as an escape
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            thing += escape;
        } else {
            thing.append(line_.substr(at_, n));
        }
        return thing += '\'';
    }

    static bool is_word_char(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    bool word(std::string_view& w)
    {
        skip_space();
        const std::size_t start = at_;
        while (is_word_char(peek()) && !(at_ == start && peek() >= '0' && peek() <= '9')) step();
        w = line_.substr(start, at_ - start);
        return !w.empty();
    }

    bool symbol(char c)
    {
        skip_space();
        if (peek() != c) return false;
        step();
        return true;
    }

    bool expect_end()
    {
        if (at_end()) return true;
        return fail(says::unexpected_after_statement, {next_thing()});
    }

    // --- Texts ------------------------------------------------------------------

    // A text in double quotes, as CP932 bytes kept in the storage;
    // `expected` tells what else was found.
    bool text(ScriptText& out, Position& where, const char* expected)
    {
        skip_space();
        where = here();
        if (peek() != '"') return fail(expected, {next_thing()});
        const std::size_t start = s_.texts.size();
        const Unquoted u = unquoted(line_.substr(at_), s_.texts);
        if (u.problem) {
            s_.texts.resize(start);
            for (const std::size_t to = at_ + u.at; at_ < to;) step();
            return fail(u.problem, {u.argument, u.second_argument});
        }
        for (const std::size_t to = at_ + u.length; at_ < to;) step();
        out = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(s_.texts.size() - start)};
        return true;
    }

    bool keyword(Keyword& k, Position& where)
    {
        ScriptText t;
        if (!text(t, where, says::expected_keyword)) return false;
        if (t.empty()) return fail(where, says::empty_keyword);
        if (t.size > 255) return fail(where, says::long_keyword);
        k = Keyword(t, bytes(t));
        return true;
    }

    std::string_view bytes(ScriptText t) const { return std::string_view(s_.texts).substr(t.at, t.size); }

    // "a", "b", ... into `keywords`, their places into `places`.
    bool keyword_list(std::vector<Keyword>& keywords, std::vector<Position>& places)
    {
        do {
            Keyword k;
            Position where;
            if (!keyword(k, where)) return false;
            keywords.push_back(k);
            places.push_back(where);
        } while (symbol(','));
        return true;
    }

    // --- Replies ----------------------------------------------------------------

    // After the colour word: "body" (args) ending "text" flood N "text".
    bool reply(Colour colour, Position at, Reply& r, ReplyPlaces& places)
    {
        r = Reply{};
        r.colour = colour;
        r.ending = line_feed_;
        places.at = at;
        if (!text(r.body, places.body, says::expected_body)) return false;
        if (symbol('(')) {
            places.args = {line_number_, column_ - 1};
            do {
                std::string_view w;
                skip_space();
                const Position where = here();
                if (!word(w) || (w != "line" && w != "name"))
                    return fail(where, says::expected_argument, {w.empty() ? next_thing() : in_quotes(w)});
                if (r.arg_count == max_args) return fail(where, says::too_many_arguments);
                r.args[r.arg_count++] = w == "line" ? ReplyArg::Line : ReplyArg::Name;
            } while (symbol(','));
            if (!symbol(')')) return fail(says::expected_argument_end, {next_thing()});
        }
        bool ending_seen = false, flood_seen = false;
        while (!at_end()) {
            const Position where = here();
            std::string_view w;
            Position ignored;
            if (word(w) && w == "ending" && !ending_seen) {
                ending_seen = true;
                if (!text(r.ending, ignored, says::expected_ending)) return false;
            } else if (w == "flood" && !flood_seen) {
                flood_seen = true;
                skip_space();
                const Position count_at = here();
                int count = 0;
                if (!number(count) || count < 0 || count > max_flood_copies)
                    return fail(count_at, says::flood_count);
                r.flood_count = count;
                if (!text(r.flood_text, ignored, says::expected_flood_text)) return false;
            } else if (w == "ending" || w == "flood") {
                return fail(where, says::second_in_reply, {w});
            } else {
                return fail(where, says::expected_reply_part, {w.empty() ? next_thing() : in_quotes(w)});
            }
        }
        lay_out(r);
        return true;
    }

    // The reply's texts, read where the line has them, laid out again as
    // the engine writes them (engine::lay_out_reply) in their place: the
    // body was the first of them put in the texts.
    void lay_out(Reply& r)
    {
        const std::string body(bytes(r.body)), ending(bytes(r.ending)), flood(bytes(r.flood_text));
        s_.texts.resize(r.body.at);
        lay_out_reply(r, body, ending, [this](std::string_view t) { return put(t); });
        r.flood_text = put(flood);
    }

    // A text after the last: where it lies.
    ScriptText put(std::string_view t)
    {
        const ScriptText placed{static_cast<std::uint32_t>(s_.texts.size()), static_cast<std::uint32_t>(t.size())};
        s_.texts += t;
        return placed;
    }

    // The word at the reading place, up to a space, a comment or a text.
    std::string_view bare_word()
    {
        skip_space();
        const std::size_t start = at_;
        while (at_ < line_.size() && line_[at_] != ' ' && line_[at_] != '\t' && line_[at_] != '#' &&
               line_[at_] != '"')
            step();
        return line_.substr(start, at_ - start);
    }

    bool number(int& n)
    {
        const std::string_view w = bare_word();
        auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), n);
        return error == std::errc{} && end == w.data() + w.size() && !w.empty();
    }

    // A line that begins with a colour word: the next reply of the open list.
    void reply_line(Colour colour, Position at)
    {
        Reply r;
        ReplyPlaces places;
        const bool read = reply(colour, at, r, places);
        switch (open_) {
        case List::none:
            fail(at, says::reply_outside_list);
            open_ = List::dropped;  // and so do the ones below it: told once
            return;
        case List::dropped: return;
        case List::greetings:
            if (read) s_.greetings.push_back(r), p_.greetings.push_back(places);
            return;
        case List::farewells:
            if (read) s_.farewells.push_back(r), p_.farewells.push_back(places);
            return;
        case List::idle_remarks:
            if (read) s_.idle_remarks.push_back(r), p_.idle_remarks.push_back(places);
            p_.idle_damaged |= !read;
            return;
        case List::rule: {
            RulePlaces& rule_at = p_.rules.back();
            if (!read) {
                rule_at.damaged = true;
                return;
            }
            if (r.body.empty()) {
                rule_at.damaged = true;
                fail(places.body, says::empty_rule_reply);
                return;
            }
            if (rule_at.replies_written < max_replies) {
                s_.rules.back().replies[rule_at.replies_written] = r;
                rule_at.replies[rule_at.replies_written] = places;
            }
            ++rule_at.replies_written;
            return;
        }
        }
    }

    // --- Statements -------------------------------------------------------------

    void statement()
    {
        if (at_end()) return;
        written_ = true;
        // A full-width space where the line is indented: told once, and the
        // line read on as if it were a space, so that nothing else follows
        // from it.
        if (line_.substr(at_).starts_with("\xE3\x80\x80")) {
            fail(says::full_width_indent);
            while (line_.substr(at_).starts_with("\xE3\x80\x80") || peek() == ' ' || peek() == '\t') step();
        }
        const Position at = here();
        std::string_view w;
        if (!word(w)) {
            fail(says::expected_statement, {next_thing()});
            return;
        }
        if (auto colour = position_in(colour_words, w)) return reply_line(static_cast<Colour>(*colour), at);
        if (w == "example") return example(at);
        if (!is_statement(w)) {
            // A reply with a mistaken colour, or a misspelt statement: the
            // list stays open, and neither it nor the statements are counted.
            damage_open_list();
            unknown_statements_ = true;
            fail(at, says::unknown_statement, {in_quotes(w)});
            return;
        }

        open_ = List::none;
        if (w == "greetings" || w == "farewells" || w == "idle_remarks") {
            const List list = w == "greetings"   ? List::greetings
                              : w == "farewells" ? List::farewells
                                                 : List::idle_remarks;
            Position& seen = list == List::greetings ? p_.greetings_heading
                           : list == List::farewells ? p_.farewells_heading
                                                     : p_.idle_remarks_heading;
            open_ = List::dropped;
            if (!once(seen, at, w)) return;
            // Something after the heading is told, and the list below is
            // still read: its count is not told again.
            open_ = list;
            expect_end();
        } else if (w == "rule") {
            rule(at);
        } else if (w == "prompt" || w == "answer_prompt") {
            const bool prompt = w == "prompt";
            single_text(prompt ? script_.prompt : script_.answer_prompt, prompt ? p_.prompt : p_.answer_prompt, at, w);
        } else if (w == "special_name") {
            Keyword k;
            Position where;
            if (once(p_.special_name, at, w) && keyword(k, where) && expect_end()) script_.special_name = k;
        } else if (w == "special_name_reply" || w == "default_name_reply" || w == "exit_message" ||
                   w == "quit_question") {
            single_reply(w, at);
        } else if (w == "draw_scale") {
            if (!once(p_.draw_scale, at, w)) return;
            skip_space();
            const Position where = here();
            double scale = 0;
            if (!read_decimal(bare_word(), scale)) {
                p_.draw_scale_damaged = true;
                fail(where, says::draw_scale_number);
                return;
            }
            p_.draw_scale = where;
            script_.draw_scale = scale;
            if (!expect_end()) p_.draw_scale_damaged = true;
        } else if (w == "exit_words" || w == "quit_keys") {
            const bool exits = w == "exit_words";
            std::vector<Keyword>& keywords = exits ? s_.exit_words : s_.quit_keys;
            if (once(exits ? p_.exit_words_heading : p_.quit_keys_heading, at, w) &&
                keyword_list(keywords, exits ? p_.exit_words : p_.quit_keys) && expect_end() &&
                keywords.size() > max_listed_words)
                fail(at, exits ? says::too_many_exit_words : says::too_many_quit_keys);
        }
    }

    // example "text" under a rule: a line the rule must answer.
    void example(Position at)
    {
        ScriptText t;
        Position where;
        if (!text(t, where, says::expected_example) || !expect_end()) return;
        if (open_ == List::dropped) return;  // under a line that did not read, which was told
        if (open_ != List::rule) {
            fail(at, says::example_outside_rule);
            return;
        }
        s_.examples.push_back({s_.rules.size() - 1, std::string(bytes(t))});
        p_.examples.push_back(where);
    }

    static bool is_statement(std::string_view w) { return position_in(statement_words, w).has_value(); }

    // A line of the open list did not read: its count is not told.
    void damage_open_list()
    {
        if (open_ == List::rule) p_.rules.back().damaged = true;
        if (open_ == List::idle_remarks) p_.idle_damaged = true;
    }

    // A statement that may be written once: `seen` keeps where.
    bool once(Position& seen, Position at, std::string_view w)
    {
        if (seen.line != 0) {
            return fail(at, says::second_statement, {w, std::to_string(seen.line) + ":" + std::to_string(seen.column)});
        }
        seen = at;
        return true;
    }

    void single_text(ScriptText& field, Position& seen, Position at, std::string_view w)
    {
        ScriptText t;
        Position where;
        if (once(seen, at, w) && text(t, where, w == "prompt" ? says::expected_prompt : says::expected_answer_prompt) &&
            expect_end())
            field = t;
    }

    void single_reply(std::string_view w, Position at)
    {
        Reply* field = w == "special_name_reply"   ? &script_.special_name_reply
                       : w == "default_name_reply" ? &script_.default_name_reply
                       : w == "exit_message"       ? &script_.exit_message
                                                   : &script_.quit_question;
        ReplyPlaces& places = w == "special_name_reply"   ? p_.special_name_reply
                              : w == "default_name_reply" ? p_.default_name_reply
                              : w == "exit_message"       ? p_.exit_message
                                                          : p_.quit_question;
        if (places.at.line != 0) {
            once(places.at, at, w);
            return;
        }
        places.at = at;
        std::string_view colour_word;
        skip_space();
        const Position colour_at = here();
        std::optional<std::size_t> colour;
        if (!word(colour_word) || !(colour = position_in(colour_words, colour_word))) {
            fail(colour_at, says::expected_colour, {next_thing()});
            return;
        }
        Reply r;
        if (reply(static_cast<Colour>(*colour), colour_at, r, places)) *field = r;
        places.at = at;
    }

    // rule "keyword", ... pick: its replies follow on the lines below.
    void rule(Position at)
    {
        open_ = List::dropped;
        if (s_.rules.size() == max_rules) {
            fail(at, says::too_many_rules);
            return;
        }
        Rule r;
        RulePlaces places;
        places.at = at;
        std::size_t n = 0;
        do {
            Keyword k;
            Position where;
            if (!keyword(k, where)) return;
            if (n == max_keywords) {
                fail(where, says::too_many_keywords);
                return;
            }
            r.keywords[n] = k;
            places.keywords[n++] = where;
        } while (symbol(','));
        std::string_view w;
        skip_space();
        const Position pick_at = here();
        if (peek() == '"') {  // another keyword, after one with no comma
            fail(pick_at, says::missing_comma);
            return;
        }
        std::optional<std::size_t> pick;
        if (!word(w) || !(pick = position_in(pick_words, w))) {
            fail(pick_at, says::expected_pick, {w.empty() ? next_thing() : in_quotes(w)});
            return;
        }
        r.pick = static_cast<Pick>(*pick);
        if (!expect_end()) return;
        s_.rules.push_back(r);
        p_.rules.push_back(places);
        open_ = List::rule;
    }

    // --- The whole file ----------------------------------------------------------

    void finish()
    {
        if (!written_ && telling_.problems.empty()) {  // empty, or comments alone: one message, not one a part
            fail({1, 1}, says::no_persona);
            return;
        }
        // Not told after a line that was no statement: it may have been the one.
        auto missing = [&](Position seen, std::string_view w) {
            if (seen.line == 0 && !unknown_statements_) fail({1, 1}, says::missing_statement, {w});
        };
        missing(p_.prompt, "prompt");
        missing(p_.special_name, "special_name");
        missing(p_.special_name_reply.at, "special_name_reply");
        missing(p_.default_name_reply.at, "default_name_reply");
        missing(p_.draw_scale, "draw_scale");
        missing(p_.exit_message.at, "exit_message");
        missing(p_.quit_question.at, "quit_question");
        missing(p_.answer_prompt, "answer_prompt");
        missing(p_.idle_remarks_heading, "idle_remarks");

        for (std::size_t r = 0; r < s_.rules.size(); ++r) {
            const RulePlaces& places = p_.rules[r];
            if (places.replies_written > max_replies && !places.damaged)
                tell_reply_count(places.at, s_.rules[r].pick, places.replies_written, telling_);
        }

        for (const RulePlaces& places : p_.rules) lines_.rules.push_back(places.at.line);
        for (const ReplyPlaces& places : p_.idle_remarks) lines_.idle_remarks.push_back(places.at.line);
        for (const Position& at : p_.exit_words) lines_.exit_words.push_back(at.line);
        for (const Position& at : p_.quit_keys) lines_.quit_keys.push_back(at.line);
        script_.texts = s_.texts;
        script_.greetings = s_.greetings;
        script_.rules = s_.rules;
        s_.first.assign(256, 0);
        s_.blocks.assign(index_blocks_of(s_.rules) * index_slots, 0);
        s_.runs.assign(keywords_of(s_.rules), {});
        s_.places.assign(keywords_of(s_.rules), {});
        std::vector<KeywordPlace> scratch(s_.places.size());
        s_.runs.resize(make_rule_index(s_.rules, s_.first, s_.blocks, s_.runs, s_.places, scratch));
        script_.rule_index = {s_.first, s_.blocks, s_.runs, s_.places};
        script_.exit_words = s_.exit_words;
        script_.quit_keys = s_.quit_keys;
        script_.farewells = s_.farewells;
        script_.idle_remarks = s_.idle_remarks;
        check_persona(script_, s_.examples, p_, telling_);
    }

    PersonaScript& script_;
    PersonaFile::Storage& s_;
    ScriptText line_feed_;
    Telling telling_;
    PersonaFile::Lines& lines_;
    std::string_view line_;
    std::size_t line_number_ = 0;
    std::size_t at_ = 0;      // byte in the line
    std::size_t column_ = 1;  // character in the line, from 1
    List open_ = List::none;
    bool written_ = false;  // some line held more than space and a comment
    bool unknown_statements_ = false;
    Places p_;  // where each part was written, for the problems
};

}  // namespace

PersonaFile::PersonaFile() = default;
PersonaFile::~PersonaFile() = default;

namespace {

// Where a text stops being UTF-8: its first bad byte, or its size.
std::size_t utf8_until(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = cp932::decode_utf8(text.substr(i)).length;
        if (n == 0) return i;
        i += n;
    }
    return text.size();
}

// Each character of a CP932 text, as its code: where it stops, at a byte
// that begins none, or its size.
template <typename Take>
std::size_t each_cp932_character(std::string_view text, Take&& take)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto [code, size] = cp932::character_at(text, i);
        // No character, or one CP932 does not map.
        const auto byte = static_cast<unsigned char>(code);
        if (code >= 0x100) {
            const std::uint32_t form = cp932::pair_form(static_cast<unsigned char>(code >> 8), byte);
            if (form == 0 || form == cp932::replacement_form) return i;
        } else if (code >= 0x80 && (cp932::is_lead(byte) || cp932::single_form(byte) == cp932::replacement_form)) {
            return i;
        }
        take(code);
        i += size;
    }
    return text.size();
}

}  // namespace

bool PersonaFile::read(std::string_view text, const messages::Catalogue* language)
{
    Telling telling{problems_, language};
    script_ = PersonaScript{};
    problems_.clear();
    title_.clear();
    storage_ = std::make_unique<Storage>();
    if (text.size() > max_file_size) {
        return telling.fail({1, 1}, says::file_too_large);
    }
    // Saved as Shift_JIS, as a Japanese editor may: read as its UTF-8.  A
    // file that reads further as Shift_JIS than as UTF-8 but not to its end
    // is told once, at the byte that is neither.
    std::string from_cp932;
    if (const std::size_t utf8_end = utf8_until(text); utf8_end < text.size()) {
        const std::size_t cp932_end = each_cp932_character(text, [&](unsigned code) {
            char utf8[4];
            from_cp932.append(utf8, cp932::put_utf8(cp932::code_point_of(code), utf8));
        });
        if (cp932_end == text.size()) {
            text = from_cp932;
        } else if (cp932_end > utf8_end) {
            const std::string_view before = text.substr(0, cp932_end);
            const std::size_t line_start = before.rfind('\n') + 1;  // 0 when there is none
            const std::size_t line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
            std::size_t column = 1;
            each_cp932_character(text.substr(line_start, cp932_end - line_start), [&](unsigned) { ++column; });
            return telling.fail({line, column}, says::neither_encoding, {byte_named(text[cp932_end])});
        }
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
    title_ = text.starts_with("# ") ? std::string(text.substr(2, text.find_first_of("\r\n") - 2)) : std::string();
    lines_ = {};
    Reader(script_, *storage_, telling, lines_).read(text);
    // The errors first, which keep the file from running, then the warnings;
    // each in the order of the file.
    std::stable_sort(problems_.begin(), problems_.end(), [](const Problem& a, const Problem& b) {
        return a.warning != b.warning ? !a.warning : a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return std::none_of(problems_.begin(), problems_.end(), [](const Problem& p) { return !p.warning; });
}

}  // namespace persona_file
