// Reading a persona file line by line into the persona data model and
// checking it.  Start at PersonaFile::read.
#include "persona_file/persona_file.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>

#include "cp932/cp932.hpp"
#include "engine/conversation.hpp"
#include "persona_file/notation.hpp"

namespace persona_file {

using namespace engine;

namespace {

struct Position {
    std::size_t line = 0;  // 0: nowhere in the file
    std::size_t column = 0;
};

// Where a reply's parts were written.
struct ReplyPlaces {
    Position at;    // its colour word
    Position body;  // the opening quote of its body
    Position args;  // the parenthesis of its arguments, or nowhere
};

struct RulePlaces {
    Position at;
    std::array<Position, max_keywords> keywords{};
    std::array<ReplyPlaces, max_replies> replies{};
    std::size_t replies_written = 0;  // more than max_replies are counted, not kept
    bool damaged = false;             // a line of it did not read: its count is not told
};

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
};

const std::vector<PersonaFile::Example>& PersonaFile::examples() const { return storage_->examples; }

namespace {

// One pass over the file's lines.  Each line is one statement or one reply
// of the list above it; the first problem in a line ends its reading.
class Reader {
public:
    Reader(PersonaScript& script, PersonaFile::Storage& s, std::vector<Problem>& problems, PersonaFile::Lines& lines)
        : script_(script), s_(s), problems_(problems), lines_(lines)
    {
    }

    void read(std::string_view text)
    {
        s_.texts.reserve(text.size() + 1);  // no text is longer in CP932 than in the file
        s_.texts += '\n';                  // the ending of a reply that names none
        line_feed_ = {0, 1};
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

    bool fail(Position where, std::string message)
    {
        problems_.push_back({where.line, where.column, std::move(message)});
        return false;
    }
    bool fail(std::string message) { return fail(here(), std::move(message)); }

    void warn(Position where, std::string message)
    {
        problems_.push_back({where.line, where.column, std::move(message), true});
    }

    // The whole line is UTF-8, else its first bad byte is told.
    bool well_formed()
    {
        std::size_t column = 1;
        for (std::size_t i = 0; i < line_.size(); ++column) {
            const std::size_t n = cp932::decode_utf8(line_.substr(i)).length;
            if (n == 0) {
                char message[64];
                std::snprintf(message, sizeof message, "not UTF-8: the byte 0x%02X",
                              static_cast<unsigned char>(line_[i]));
                return fail({line_number_, column}, message);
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
        if (at_ == line_.size()) return "the end of the line";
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
        return fail("unexpected " + next_thing() + " after the statement");
    }

    // --- Texts ------------------------------------------------------------------

    // A text in double quotes, as CP932 bytes kept in the storage.
    bool text(ScriptText& out, Position& where, std::string_view what)
    {
        skip_space();
        where = here();
        if (peek() != '"') return fail("expected " + std::string(what) + " in double quotes, found " + next_thing());
        const std::size_t start = s_.texts.size();
        const Unquoted u = unquoted(line_.substr(at_), s_.texts);
        if (!u.problem.empty()) {
            s_.texts.resize(start);
            for (const std::size_t to = at_ + u.at; at_ < to;) step();
            return fail(u.problem);
        }
        for (const std::size_t to = at_ + u.length; at_ < to;) step();
        out = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(s_.texts.size() - start)};
        return true;
    }

    bool keyword(Keyword& k, Position& where)
    {
        ScriptText t;
        if (!text(t, where, "a keyword")) return false;
        if (t.empty()) return fail(where, "an empty keyword would match every line");
        if (t.size > 255) return fail(where, "a keyword is at most 255 bytes of CP932");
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
        if (!text(r.body, places.body, "the reply's body")) return false;
        if (symbol('(')) {
            places.args = {line_number_, column_ - 1};
            do {
                std::string_view w;
                skip_space();
                const Position where = here();
                if (!word(w) || (w != "line" && w != "name"))
                    return fail(where, "expected line or name as an argument, found " +
                                           (w.empty() ? next_thing() : "'" + std::string(w) + "'"));
                if (r.arg_count == max_args) return fail(where, "a reply shows at most 5 arguments");
                r.args[r.arg_count++] = w == "line" ? ReplyArg::Line : ReplyArg::Name;
            } while (symbol(','));
            if (!symbol(')')) return fail("expected ',' or ')' in the arguments, found " + next_thing());
        }
        bool ending_seen = false, flood_seen = false;
        while (!at_end()) {
            const Position where = here();
            std::string_view w;
            Position ignored;
            if (word(w) && w == "ending" && !ending_seen) {
                ending_seen = true;
                if (!text(r.ending, ignored, "the ending")) return false;
            } else if (w == "flood" && !flood_seen) {
                flood_seen = true;
                skip_space();
                const Position count_at = here();
                int count = 0;
                if (!number(count) || count < 0 || count > max_flood_copies)
                    return fail(count_at, "flood needs a count of copies from 0 to 65535");
                r.flood_count = count;
                if (!text(r.flood_text, ignored, "the flood's text")) return false;
            } else if (w == "ending" || w == "flood") {
                return fail(where, "a second " + std::string(w) + " in one reply");
            } else {
                return fail(where, "expected ending, flood or the end of the reply, found " +
                                       (w.empty() ? next_thing() : "'" + std::string(w) + "'"));
            }
        }
        return true;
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
            fail(at, "a reply belongs in greetings, farewells, idle_remarks or under a rule");
            open_ = List::dropped;  // and so do the ones below it: told once
            return;
        case List::dropped: return;
        case List::greetings:
            if (read) s_.greetings.push_back(r), greeting_at_.push_back(places);
            return;
        case List::farewells:
            if (read) s_.farewells.push_back(r), farewell_at_.push_back(places);
            return;
        case List::idle_remarks:
            if (read) s_.idle_remarks.push_back(r), idle_at_.push_back(places);
            idle_damaged_ |= !read;
            return;
        case List::rule: {
            RulePlaces& rule_at = rule_at_.back();
            if (!read) {
                rule_at.damaged = true;
                return;
            }
            if (r.body.empty()) {
                rule_at.damaged = true;
                fail(places.body, "a rule's reply cannot be empty");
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
            fail("a full-width space (U+3000) indents this line: indent with spaces or tabs");
            while (line_.substr(at_).starts_with("\xE3\x80\x80") || peek() == ' ' || peek() == '\t') step();
        }
        const Position at = here();
        std::string_view w;
        if (!word(w)) {
            fail("expected a statement or a colour word, found " + next_thing());
            return;
        }
        if (auto colour = position_in(colour_words, w)) return reply_line(static_cast<Colour>(*colour), at);
        if (w == "example") return example(at);
        if (!is_statement(w)) {
            // A reply with a mistaken colour, or a misspelt statement: the
            // list stays open, and neither it nor the statements are counted.
            damage_open_list();
            unknown_statements_ = true;
            fail(at, "'" + std::string(w) + "' is neither a statement of a persona file nor a colour word");
            return;
        }

        open_ = List::none;
        if (w == "greetings" || w == "farewells" || w == "idle_remarks") {
            const List list = w == "greetings"   ? List::greetings
                              : w == "farewells" ? List::farewells
                                                 : List::idle_remarks;
            Position& seen = list == List::greetings ? greetings_at_
                           : list == List::farewells ? farewells_at_
                                                     : idle_remarks_at_;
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
            single_text(prompt ? script_.prompt : script_.answer_prompt, prompt ? prompt_at_ : answer_prompt_at_, at, w);
        } else if (w == "special_name") {
            Keyword k;
            Position where;
            if (once(special_name_at_, at, w) && keyword(k, where) && expect_end()) script_.special_name = k;
        } else if (w == "special_name_reply" || w == "default_name_reply" || w == "exit_message" ||
                   w == "quit_question") {
            single_reply(w, at);
        } else if (w == "draw_scale") {
            if (!once(draw_scale_at_, at, w)) return;
            skip_space();
            const Position where = here();
            double scale = 0;
            if (!read_decimal(bare_word(), scale)) {
                draw_scale_damaged_ = true;
                fail(where, "draw_scale needs a number of at most 15 digits, such as 35.1");
                return;
            }
            draw_scale_at_ = where;
            script_.draw_scale = scale;
            if (!expect_end()) draw_scale_damaged_ = true;
        } else if (w == "exit_words" || w == "quit_keys") {
            const bool exits = w == "exit_words";
            std::vector<Keyword>& keywords = exits ? s_.exit_words : s_.quit_keys;
            if (once(exits ? exit_words_at_ : quit_keys_at_, at, w) &&
                keyword_list(keywords, exits ? exit_word_at_ : quit_key_at_) && expect_end() &&
                keywords.size() > max_listed_words)
                fail(at, "at most 255 " + std::string(exits ? "exit words" : "quit keys"));
        }
    }

    // example "text" under a rule: a line the rule must answer.
    void example(Position at)
    {
        ScriptText t;
        Position where;
        if (!text(t, where, "the example") || !expect_end()) return;
        if (open_ == List::dropped) return;  // under a line that did not read, which was told
        if (open_ != List::rule) {
            fail(at, "an example belongs under the rule it is a line for");
            return;
        }
        s_.examples.push_back({s_.rules.size() - 1, std::string(bytes(t))});
        example_at_.push_back(where);
    }

    // Every example reaches its own rule, the first whose keyword it begins with.
    void check_examples()
    {
        for (std::size_t i = 0; i < s_.examples.size(); ++i) {
            const PersonaFile::Example& e = s_.examples[i];
            std::size_t keyword = 0;
            const Rule* rule = engine::find_rule(script_, e.line, &keyword);
            if (rule == &s_.rules[e.rule]) continue;
            if (!rule) {
                fail(example_at_[i], "this example reaches no rule: it begins with none of their keywords");
                continue;
            }
            const auto r = static_cast<std::size_t>(rule - s_.rules.data());
            const Position other = rule_at_[r].keywords[keyword];
            char message[96];
            std::snprintf(message, sizeof message, " at %zu:%zu, of an earlier rule, first", other.line, other.column);
            fail(example_at_[i], "this example reaches the keyword " + quoted(bytes(rule->keywords[keyword].text)) + message);
        }
    }

    static bool is_statement(std::string_view w) { return position_in(statement_words, w).has_value(); }

    // A line of the open list did not read: its count is not told.
    void damage_open_list()
    {
        if (open_ == List::rule) rule_at_.back().damaged = true;
        if (open_ == List::idle_remarks) idle_damaged_ = true;
    }

    // A statement that may be written once: `seen` keeps where.
    bool once(Position& seen, Position at, std::string_view w)
    {
        if (seen.line != 0) {
            char where[48];
            std::snprintf(where, sizeof where, "%zu:%zu", seen.line, seen.column);
            return fail(at, "a second " + std::string(w) + "; the first is at " + where);
        }
        seen = at;
        return true;
    }

    void single_text(ScriptText& field, Position& seen, Position at, std::string_view w)
    {
        ScriptText t;
        Position where;
        if (once(seen, at, w) && text(t, where, "the " + std::string(w)) && expect_end()) field = t;
    }

    void single_reply(std::string_view w, Position at)
    {
        Reply* field = w == "special_name_reply"   ? &script_.special_name_reply
                       : w == "default_name_reply" ? &script_.default_name_reply
                       : w == "exit_message"       ? &script_.exit_message
                                                   : &script_.quit_question;
        ReplyPlaces& places = w == "special_name_reply"   ? special_name_reply_at_
                              : w == "default_name_reply" ? default_name_reply_at_
                              : w == "exit_message"       ? exit_message_at_
                                                          : quit_question_at_;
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
            fail(colour_at, "expected a colour word (black, red, green, yellow, blue, magenta, cyan), found " +
                                next_thing());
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
            fail(at, "a persona has at most 4096 rules");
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
                fail(where, "a rule has at most 5 keywords");
                return;
            }
            r.keywords[n] = k;
            places.keywords[n++] = where;
        } while (symbol(','));
        std::string_view w;
        skip_space();
        const Position pick_at = here();
        if (peek() == '"') {  // another keyword, after one with no comma
            fail(pick_at, "a comma is missing before this keyword: keywords are written \"a\", \"b\"");
            return;
        }
        std::optional<std::size_t> pick;
        if (!word(w) || !(pick = position_in(pick_words, w))) {
            fail(pick_at, "expected a pick (fixed, three, three_wide, four), found " +
                              (w.empty() ? next_thing() : "'" + std::string(w) + "'"));
            return;
        }
        r.pick = static_cast<Pick>(*pick);
        if (!expect_end()) return;
        s_.rules.push_back(r);
        rule_at_.push_back(places);
        open_ = List::rule;
    }

    // --- The whole file ----------------------------------------------------------

    void finish()
    {
        if (!written_ && problems_.empty()) {  // empty, or comments alone: one message, not one a part
            fail({1, 1}, "the file holds no persona: it has no statement (chatterbot --dump baby writes one to start from)");
            return;
        }
        // Not told after a line that was no statement: it may have been the one.
        auto missing = [&](Position seen, std::string_view w) {
            if (seen.line == 0 && !unknown_statements_) fail({1, 1}, "the file has no " + std::string(w));
        };
        missing(prompt_at_, "prompt");
        missing(special_name_at_, "special_name");
        missing(special_name_reply_at_.at, "special_name_reply");
        missing(default_name_reply_at_.at, "default_name_reply");
        missing(draw_scale_at_, "draw_scale");
        missing(exit_message_at_.at, "exit_message");
        missing(quit_question_at_.at, "quit_question");
        missing(answer_prompt_at_, "answer_prompt");
        missing(idle_remarks_at_, "idle_remarks");

        for (std::size_t r = 0; r < s_.rules.size(); ++r) {
            const RulePlaces& places = rule_at_[r];
            if (places.replies_written > max_replies && !places.damaged)
                wrong_reply_count(places.at, s_.rules[r].pick, places.replies_written);
        }

        for (const RulePlaces& places : rule_at_) lines_.rules.push_back(places.at.line);
        for (const ReplyPlaces& places : idle_at_) lines_.idle_remarks.push_back(places.at.line);
        for (const Position& at : exit_word_at_) lines_.exit_words.push_back(at.line);
        for (const Position& at : quit_key_at_) lines_.quit_keys.push_back(at.line);
        script_.texts = s_.texts;
        script_.greetings = s_.greetings;
        script_.rules = s_.rules;
        script_.exit_words = s_.exit_words;
        script_.quit_keys = s_.quit_keys;
        script_.farewells = s_.farewells;
        script_.idle_remarks = s_.idle_remarks;
        check_script(script_, [&](const Finding& f) { tell(f); });
        tell_never_said();
        if (std::all_of(problems_.begin(), problems_.end(), [](const Problem& p) { return p.warning; })) check_examples();
    }

    void wrong_reply_count(Position at, Pick pick, std::size_t given)
    {
        const std::size_t needed = replies_needed(pick);
        char message[96];
        std::snprintf(message, sizeof message, "the pick %s needs %zu %s; the rule has %zu",
                      std::string(pick_words[static_cast<std::size_t>(pick)]).c_str(), needed,
                      needed == 1 ? "reply" : "replies", given);
        fail(at, message);
    }

    const ReplyPlaces& reply_places(Place p) const
    {
        switch (p.part) {
        case Part::greeting: return greeting_at_[p.item];
        case Part::special_name_reply: return special_name_reply_at_;
        case Part::default_name_reply: return default_name_reply_at_;
        case Part::rule_reply: return rule_at_[p.item].replies[p.sub];
        case Part::exit_message: return exit_message_at_;
        case Part::quit_question: return quit_question_at_;
        case Part::farewell: return farewell_at_[p.item];
        default: return idle_at_[p.item];
        }
    }

    Position keyword_place(Place p) const
    {
        switch (p.part) {
        case Part::rule_keyword: return rule_at_[p.item].keywords[p.sub];
        case Part::exit_word: return exit_word_at_[p.item];
        case Part::quit_key: return quit_key_at_[p.item];
        default: return special_name_at_;
        }
    }

    const Keyword& keyword_at(Place p) const
    {
        switch (p.part) {
        case Part::rule_keyword: return s_.rules[p.item].keywords[p.sub];
        case Part::exit_word: return s_.exit_words[p.item];
        default: return s_.quit_keys[p.item];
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

    // The replies no draw picks, each with a draw_scale that says it; when
    // three or more share one, that is told once, at draw_scale.
    void tell_never_said()
    {
        std::vector<double> mends;
        std::map<double, std::size_t> sharing;  // how many each mend says
        for (const Place& p : never_said_) ++sharing[mends.emplace_back(mending_scale(p))];
        char message[320], mend[200];
        auto mend_of = [&](double scale) {
            if (scale == 0) return std::snprintf(mend, sizeof mend, "%s", ""), mend;
            std::snprintf(mend, sizeof mend, "; under draw_scale %g it is, with %d idle remarks, one for each draw", scale,
                          static_cast<int>(scale) + 1);
            return mend;
        };
        for (std::size_t i = 0; i < never_said_.size(); ++i) {
            if (std::size_t& shared = sharing[mends[i]]; mends[i] != 0 && shared >= 3) {
                std::snprintf(message, sizeof message,
                              "draw_scale %g leaves %zu replies never said; under draw_scale %g every one of them is, "
                              "with %d idle remarks, one for each draw (see DRAWS in chatterbot-persona(5))",
                              script_.draw_scale, shared, mends[i], static_cast<int>(mends[i]) + 1);
                warn(draw_scale_at_, message);
                shared = 0;  // told once, with the first
                continue;
            } else if (mends[i] != 0 && shared == 0) {
                continue;  // told with the first
            }
            std::snprintf(message, sizeof message,
                          "this reply is never said: no draw under draw_scale %g picks it%s (see DRAWS in "
                          "chatterbot-persona(5))",
                          script_.draw_scale, mend_of(mends[i]));
            warn(reply_places(never_said_[i]).at, message);
        }
    }

    // A finding of the check, as a problem at its place in the file.
    void tell(const Finding& f)
    {
        char message[160];
        switch (f.fault) {
        case Fault::more_placeholders_than_arguments:
            std::snprintf(message, sizeof message, "the body has %zu %%s but the reply shows %zu %s", f.needed,
                          f.given, f.given == 1 ? "argument" : "arguments");
            fail(reply_places(f.place).body, message);
            return;
        case Fault::line_before_first_line:
            fail(reply_places(f.place).args, "this reply comes before the first line: it cannot show the line");
            return;
        case Fault::special_name_reply_shows_arguments:
            fail(reply_places(f.place).args, "special_name_reply shows no arguments");
            return;
        case Fault::empty_keyword:
        case Fault::no_keywords:
            return;  // not to be written in a file
        case Fault::wrong_reply_count:
            if (!rule_at_[f.place.item].damaged && rule_at_[f.place.item].replies_written <= max_replies)
                wrong_reply_count(rule_at_[f.place.item].at, s_.rules[f.place.item].pick, f.given);
            return;
        case Fault::idle_remark_count: {
            if (idle_damaged_ || draw_scale_damaged_ || draw_scale_at_.line == 0 || idle_remarks_at_.line == 0)
                return;
            std::snprintf(message, sizeof message,
                          "idle_remarks has %zu; draw_scale %g draws 0 to %zu, one remark for each: %zu", f.given,
                          script_.draw_scale, f.needed - 1, f.needed);
            fail(idle_remarks_at_, message);
            return;
        }
        case Fault::draw_scale_out_of_range:
            if (draw_scale_at_.line != 0)
                fail(draw_scale_at_, "draw_scale is from 0 up to, but not including, 32768");
            return;
        case Fault::hidden_keyword: {
            const Position earlier = keyword_place(f.other);
            std::snprintf(message, sizeof message,
                          " at %zu:%zu is tried first, and every line this one matches begins with it", earlier.line,
                          earlier.column);
            fail(keyword_place(f.place),
                 "this keyword is never reached: " + quoted(bytes(keyword_at(f.other).text)) + message);
            return;
        }
        case Fault::reply_too_large:
            std::snprintf(message, sizeof message,
                          "this reply can write %zu bytes, its flood and its arguments included; a reply writes at "
                          "most %zu (1 MiB)",
                          f.given, f.needed);
            fail(reply_places(f.place).at, message);
            return;
        case Fault::name_before_name:
            fail(reply_places(f.place).args, "this reply comes before the name is read: it cannot show the name");
            return;
        case Fault::reply_never_said:
            if (draw_scale_damaged_ || draw_scale_at_.line == 0) return;  // no draw to tell of
            never_said_.push_back(f.place);  // told with their mend, once all are known
            return;
        case Fault::reply_seldom_said: {
            if (draw_scale_damaged_ || draw_scale_at_.line == 0) return;
            char mend[128] = "";
            if (const double scale = mending_scale(f.place); scale != 0)
                std::snprintf(mend, sizeof mend, "; under draw_scale %g it is not, with %d idle remarks, one for each draw",
                              scale, static_cast<int>(scale) + 1);
            char seldom[320];
            std::snprintf(seldom, sizeof seldom,
                          "this reply is seldom said: %zu of the %zu draws pick it, about 1 in %zu turns that come "
                          "to it%s",
                          f.given, f.needed, (f.needed + f.given / 2) / f.given, mend);
            warn(reply_places(f.place).at, seldom);
            return;
        }
        case Fault::argument_not_shown:
            std::snprintf(message, sizeof message,
                          "the reply shows %zu %s but its body has %zu %%s: the %s never shown", f.given,
                          f.given == 1 ? "argument" : "arguments", f.needed,
                          f.given - f.needed == 1 ? "last is" : "last ones are");
            warn(reply_places(f.place).args, message);
            return;
        case Fault::keyword_never_matches:
            warn(keyword_place(f.place), "this keyword holds a line end, which no line holds: it never matches");
            return;
        case Fault::text_outside_texts:
            fail({1, 1}, "a text lies outside the persona's texts: a fault of the reader");
            return;
        }
    }

    PersonaScript& script_;
    PersonaFile::Storage& s_;
    ScriptText line_feed_;
    std::vector<Problem>& problems_;
    PersonaFile::Lines& lines_;
    std::string_view line_;
    std::size_t line_number_ = 0;
    std::size_t at_ = 0;      // byte in the line
    std::size_t column_ = 1;  // character in the line, from 1
    List open_ = List::none;
    bool written_ = false;  // some line held more than space and a comment
    bool unknown_statements_ = false;
    std::vector<Place> never_said_;
    std::map<std::array<std::size_t, 3>, double> mends_;  // mending_scale's, by what it depends on
    // Where each part was written, for the problems.
    std::vector<ReplyPlaces> greeting_at_, farewell_at_, idle_at_;
    std::vector<RulePlaces> rule_at_;
    std::vector<Position> exit_word_at_, quit_key_at_, example_at_;
    Position special_name_at_, draw_scale_at_, idle_remarks_at_, greetings_at_, farewells_at_;
    Position prompt_at_, answer_prompt_at_, exit_words_at_, quit_keys_at_;
    ReplyPlaces special_name_reply_at_, default_name_reply_at_, exit_message_at_, quit_question_at_;
    bool draw_scale_damaged_ = false, idle_damaged_ = false;  // a line of theirs did not read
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
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            take(unsigned{c});
            ++i;
            continue;
        }
        const std::uint32_t pair = i + 1 < text.size() ? cp932::pair_form(c, static_cast<unsigned char>(text[i + 1])) : 0;
        if (pair != 0) {
            if (pair == cp932::replacement_form) return i;
            take(unsigned{c} << 8 | static_cast<unsigned char>(text[i + 1]));
            i += 2;
            continue;
        }
        if (cp932::is_lead(c) || cp932::single_form(c) == cp932::replacement_form) return i;
        take(unsigned{c});
        ++i;
    }
    return text.size();
}

}  // namespace

bool PersonaFile::read(std::string_view text)
{
    script_ = PersonaScript{};
    problems_.clear();
    title_.clear();
    storage_ = std::make_unique<Storage>();
    if (text.size() > max_file_size) {
        problems_.push_back({1, 1, "the file is larger than 1048576 bytes, the most a persona file may be"});
        return false;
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
            char message[96];
            std::snprintf(message, sizeof message, "neither UTF-8 nor Shift_JIS: the byte 0x%02X",
                          static_cast<unsigned char>(text[cp932_end]));
            problems_.push_back({line, column, message});
            return false;
        }
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
    title_ = text.starts_with("# ") ? std::string(text.substr(2, text.find_first_of("\r\n") - 2)) : std::string();
    lines_ = {};
    Reader(script_, *storage_, problems_, lines_).read(text);
    // The errors first, which keep the file from running, then the warnings;
    // each in the order of the file.
    std::stable_sort(problems_.begin(), problems_.end(), [](const Problem& a, const Problem& b) {
        return a.warning != b.warning ? !a.warning : a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return std::none_of(problems_.begin(), problems_.end(), [](const Problem& p) { return !p.warning; });
}

}  // namespace persona_file
