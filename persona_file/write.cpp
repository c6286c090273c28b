// A persona script written as the text of a persona file, in the canonical
// form: every part in the order of chatterbot-persona(5), texts quoted so
// that they read back as the same bytes.
#include <cstdio>
#include <string>

#include "cp932/cp932.hpp"
#include "persona_file/notation.hpp"
#include "persona_file/persona_file.hpp"

namespace persona_file {

using namespace engine;

// The C library writes the digits; the numeric locale is always "C" here.
std::string written_decimal(double value)
{
    char text[40];
    // Finds the fewest digits that read back as the same double: 35.1 is tried as 4e+01, then 35,
    // then 35.1, which matches. 17 significant digits are enough to tell any double from its
    // neighbours, so the loop need go no further.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        double back = 0;
        if (read_decimal(text, back) && back == value) break;
    }
    return text;
}

namespace {

// Leaves the line open, because put_list may still add a number to it; each caller writes the line
// end itself.
void put_reply(std::string& out, const PersonaScript& s, const Reply& r)
{
    // The colour's value is the index, so colour_words must keep the order of the enumeration.
    out += colour_words[static_cast<std::size_t>(r.colour)];
    out += ' ';
    out += quoted(s.text(r.body));
    if (r.arg_count > 0) {
        out += " (";
        // The arguments stand in the order in which the text uses them, repeats included: a body
        // with name, line, name is written "(name, line, name)".
        for (std::size_t i = 0; i < r.arg_count; ++i) {
            if (i > 0) out += ", ";
            out += r.args[i] == ReplyArg::Line ? "line" : "name";
        }
        out += ')';
    }
    // A line feed is the ending left unwritten; any other is written out, such as the single space
    // after a default name reply.
    if (s.text(r.ending) != "\n") out += " ending " + quoted(s.text(r.ending));
    // Either half alone is enough to write the flood, so a count without a text, or a text without
    // a count, still shows in the file.
    if (r.flood_count > 0 || !r.flood_text.empty())
        out += " flood " + std::to_string(r.flood_count) + " " + quoted(s.text(r.flood_text));
}

void put_keywords(std::string& out, const PersonaScript& s, std::span<const Keyword> keywords)
{
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (i > 0) out += ", ";
        out += quoted(s.text(keywords[i].text));
    }
}

// A statement of keywords, when there are any: "exit_words" or "quit_keys".
void put_keyword_line(std::string& out, const PersonaScript& s, std::string_view word,
                      std::span<const Keyword> keywords)
{
    // An empty list must leave no statement at all, or the word would stand on its line with no
    // keyword after it.
    if (keywords.empty()) return;
    out += word;
    out += ' ';
    put_keywords(out, s, keywords);
    out += '\n';
}

void put_list(std::string& out, const PersonaScript& s, std::string_view heading, std::span<const Reply> replies,
              bool numbered)
{
    out += heading;
    out += '\n';
    for (std::size_t i = 0; i < replies.size(); ++i) {
        out += "    ";
        put_reply(out, s, replies[i]);
        // The number is the remark's index from 0, which is the draw that picks it. It is written
        // as a comment, so the order of the lines alone decides.
        if (numbered) out += "  # " + std::to_string(i);
        out += '\n';
    }
}

}  // namespace

// Builds the whole text in one string, part after part. The title goes into a comment line and
// must hold no line feed, or what follows it would stand outside the comment.
std::string file_text(const PersonaScript& s, std::string_view title, std::span<const PersonaFile::Example> examples)
{
    std::string out;
    out += "# ";
    out += title;
    // The comments are in English and in Japanese, the same on every machine.
    out += "\n# The format is described in chatterbot-persona(5).\n# 書き方は chatterbot-persona(5) にあります。\n\n";
    put_list(out, s, "greetings", s.greetings, false);
    out += "prompt " + quoted(s.text(s.prompt)) + "\n\n";

    out += "special_name " + quoted(s.text(s.special_name.text)) + "\nspecial_name_reply ";
    put_reply(out, s, s.special_name_reply);
    out += "\ndefault_name_reply ";
    put_reply(out, s, s.default_name_reply);
    out += "\n\n# Every turn draws a number from 0 to the whole part of the scale.\n"
           "# 一手ごとに、0 から draw_scale の整数部までの数をひとつ引きます。\ndraw_scale ";
    out += written_decimal(s.draw_scale);
    out += "\n\n# Tried in order after every line; the first keyword a line begins with wins.\n"
           "# 行ごとに上から順に試し、行の始まりと合う最初のキーワードが答えます。\n";
    // The order of the rules is kept as it is, since the first match wins and a moved rule could
    // hide a later one.
    for (const Rule& rule : s.rules) {
        out += "rule ";
        // Only the places in use are written; keyword_count tells how many of the rule's keywords
        // those are, as reply_count does for its replies below.
        put_keywords(out, s, std::span(rule.keywords).first(keyword_count(rule)));
        out += ' ';
        out += pick_words[static_cast<std::size_t>(rule.pick)];
        out += '\n';
        for (std::size_t i = 0; i < reply_count(rule); ++i) {
            out += "    ";
            put_reply(out, s, rule.replies[i]);
            out += '\n';
        }
        // An example names its rule by index from 0, found here from the rule's address within
        // s.rules. The loop must therefore hold `rule` by reference: a copy would have an address
        // outside the array.
        for (const PersonaFile::Example& e : examples)
            if (e.rule == static_cast<std::size_t>(&rule - s.rules.data())) out += "    example " + quoted(e.line) + "\n";
    }
    out += '\n';
    put_keyword_line(out, s, "exit_words", s.exit_words);
    out += "exit_message ";
    put_reply(out, s, s.exit_message);
    out += '\n';
    put_keyword_line(out, s, "quit_keys", s.quit_keys);
    out += "quit_question ";
    put_reply(out, s, s.quit_question);
    // The line feed in front ends the quit_question line, which put_reply left open.
    out += "\nanswer_prompt " + quoted(s.text(s.answer_prompt)) + "\n\n";
    put_list(out, s, "farewells", s.farewells, false);
    out += "\n# One for every draw, in the order of the draws.\n# 引きごとにひとつ、引きの順に。\n";
    // The only numbered list, because here a reply's place is the draw it answers.
    put_list(out, s, "idle_remarks", s.idle_remarks, true);
    return out;
}

}  // namespace persona_file
