// What the reader of persona files and of transcripts tells: every problem
// and warning, each one whole sentence with its arguments numbered (see
// messages/messages.hpp), and the few words an argument may be.
#pragma once

#include "messages/messages.hpp"

namespace persona_file::says {

// The file as a whole.
inline constexpr const char* file_too_large = N_("the file is larger than 1048576 bytes, the most a persona file may be");
// Telling::said hands the text of these constants to messages::said with the catalogue, so
// numbered places such as {1} must keep their meaning for the code that fills them.
inline constexpr const char* neither_encoding = N_("neither UTF-8 nor Shift_JIS: the byte {1}");
// unquoted() gives this with the byte as byte_named() writes it, as in "not UTF-8: the byte 0x8A".
inline constexpr const char* not_utf8 = N_("not UTF-8: the byte {1}");
inline constexpr const char* no_persona =
    N_("the file holds no persona: it has no statement (chatterbot --dump baby writes one to start from)");
inline constexpr const char* missing_statement = N_("the file has no {1}");

// A line's words.
inline constexpr const char* end_of_line = N_("the end of the line");  // as what was found
inline constexpr const char* full_width_indent =
    N_("a full-width space (U+3000) indents this line: indent with spaces or tabs");
// What was found may be end_of_line, which makes the sentence close with "found the end of the
// line".
inline constexpr const char* expected_statement = N_("expected a statement or a colour word, found {1}");
// The words meant are statement_words and colour_words of notation.hpp.
inline constexpr const char* unknown_statement = N_("{1} is neither a statement of a persona file nor a colour word");
inline constexpr const char* unexpected_after_statement = N_("unexpected {1} after the statement");
inline constexpr const char* second_statement = N_("a second {1}; the first is at {2}");

// Texts in double quotes.
inline constexpr const char* expected_text = N_("expected a text in double quotes");
// Each sentence from here to expected_answer_prompt names the text that was wanted. unquoted()
// cannot know that, so it gives the general expected_text.
inline constexpr const char* expected_keyword = N_("expected a keyword in double quotes, found {1}");
inline constexpr const char* expected_body = N_("expected the reply's body in double quotes, found {1}");
inline constexpr const char* expected_ending = N_("expected the ending in double quotes, found {1}");
inline constexpr const char* expected_flood_text = N_("expected the flood's text in double quotes, found {1}");
inline constexpr const char* expected_example = N_("expected the example in double quotes, found {1}");
inline constexpr const char* expected_prompt = N_("expected the prompt in double quotes, found {1}");
inline constexpr const char* expected_answer_prompt = N_("expected the answer_prompt in double quotes, found {1}");
// Told at the opening quote, because unquoted() sets the position to 0 when the line runs out.
inline constexpr const char* no_closing_quote = N_("the text has no closing double quote");
inline constexpr const char* bad_hex_escape = N_("\\x needs two hexadecimal digits, such as \\x1B");
// The list must match the escapes unquoted() takes: a new one there has to be added here too.
inline constexpr const char* unknown_escape = N_("unknown escape; a text knows \\\" \\\\ \\n \\e and \\xHH");
// A raw tab is let through by unquoted() and does not lead here.
inline constexpr const char* control_character =
    N_("a control character in a text; write it as an escape, such as \\x07");
// {1} arrives already in single quotes and {2} as at least four hexadecimal digits, so a character
// beyond U+FFFF shows five or six.
inline constexpr const char* no_cp932_form = N_("{1} (U+{2}) has no CP932 form");
// unquoted() reads "" without a problem, so an empty text is for its caller to refuse.
inline constexpr const char* empty_keyword = N_("an empty keyword would match every line");
// Bytes are counted, not characters: 127 two-byte characters make 254 and fit, 128 make 256 and do
// not.
inline constexpr const char* long_keyword = N_("a keyword is at most 255 bytes of CP932");

// Replies.
inline constexpr const char* expected_colour =
    N_("expected a colour word (black, red, green, yellow, blue, magenta, cyan), found {1}");
// The words line and name are those of argument_words; a third one there would have to be named
// here by hand.
inline constexpr const char* expected_argument = N_("expected line or name as an argument, found {1}");
inline constexpr const char* too_many_arguments = N_("a reply shows at most 5 arguments");
inline constexpr const char* expected_argument_end = N_("expected ',' or ')' in the arguments, found {1}");
// The upper end repeats max_flood_copies as plain text, so the two must be changed together. A
// count of 0 is within the range.
inline constexpr const char* flood_count = N_("flood needs a count of copies from 0 to 65535");
inline constexpr const char* second_in_reply = N_("a second {1} in one reply");
inline constexpr const char* expected_reply_part = N_("expected ending, flood or the end of the reply, found {1}");
inline constexpr const char* reply_outside_list =
    N_("a reply belongs in greetings, farewells, idle_remarks or under a rule");
inline constexpr const char* empty_rule_reply = N_("a rule's reply cannot be empty");

// Statements.
inline constexpr const char* draw_scale_number = N_("draw_scale needs a number of at most 15 digits, such as 35.1");
// This 255 and the one for quit keys both stand for max_listed_words, and neither follows it when
// it changes.
inline constexpr const char* too_many_exit_words = N_("at most 255 exit words");
inline constexpr const char* too_many_quit_keys = N_("at most 255 quit keys");
// The number is max_rules, written out.
inline constexpr const char* too_many_rules = N_("a persona has at most 4096 rules");
inline constexpr const char* too_many_keywords = N_("a rule has at most 5 keywords");
inline constexpr const char* missing_comma =
    N_("a comma is missing before this keyword: keywords are written \"a\", \"b\"");
// The names repeat pick_words, in the same order.
inline constexpr const char* expected_pick = N_("expected a pick (fixed, three, three_wide, four), found {1}");
inline constexpr const char* example_outside_rule = N_("an example belongs under the rule it is a line for");

// The check of the whole persona.
inline constexpr const char* pick_needs_one = N_("the pick {1} needs 1 reply; the rule has {2}");
// One needed reply has a sentence of its own, since filling in a number cannot turn "replies" into
// "reply".
inline constexpr const char* pick_needs = N_("the pick {1} needs {2} replies; the rule has {3}");
inline constexpr const char* more_placeholders_one = N_("the body has {1} %s but the reply shows 1 argument");
// More %s than arguments is an error, as a %s would have nothing to show; fewer is just a warning,
// argument_not_shown_last or arguments_not_shown.
inline constexpr const char* more_placeholders = N_("the body has {1} %s but the reply shows {2} arguments");
inline constexpr const char* line_before_first_line =
    N_("this reply comes before the first line: it cannot show the line");
inline constexpr const char* name_before_name = N_("this reply comes before the name is read: it cannot show the name");
inline constexpr const char* special_name_reply_arguments = N_("special_name_reply shows no arguments");
// Draws count from 0, so {4} is one more than {3}: draws 0 to 35 need 36 remarks.
inline constexpr const char* idle_remark_count =
    N_("idle_remarks has {1}; draw_scale {2} draws 0 to {3}, one remark for each: {4}");
inline constexpr const char* draw_scale_range = N_("draw_scale is from 0 up to, but not including, 32768");
// Keywords are matched against the beginning of a line, in order. An earlier "AB" hides a later
// "ABC", since a line beginning with "ABC" also begins with "AB"; the other way round both can be
// reached, "AB" by a line such as "ABD".
inline constexpr const char* hidden_keyword =
    N_("this keyword is never reached: {1} at {2} is tried first, and every line this one matches begins with it");
// The limit comes in as {2}, but "1 MiB" is fixed text, so the sentence is true just while {2} is
// 1048576.
inline constexpr const char* reply_too_large =
    N_("this reply can write {1} bytes, its flood and its arguments included; a reply writes at most {2} (1 MiB)");
// This sentence and the next two blame the reader's own tables, not what the persona's author
// wrote.
inline constexpr const char* text_outside_texts = N_("a text lies outside the persona's texts: a fault of the reader");
inline constexpr const char* rule_index_untrue = N_("the rules' index is not the rules: a fault of the reader");
inline constexpr const char* reply_not_laid_out = N_("a reply's texts do not lie as they are written: a fault of the reader");
inline constexpr const char* example_reaches_none =
    N_("this example reaches no rule: it begins with none of their keywords");
// This can happen though no keyword is hidden: with "ABC" in an earlier rule and "AB" in this one,
// the example "ABCD" goes to "ABC".
inline constexpr const char* example_reaches_other =
    N_("this example reaches the keyword {1} at {2}, of an earlier rule, first");

// Warnings: the persona runs, but perhaps not as meant.
inline constexpr const char* never_said =
    N_("this reply is never said: no draw under draw_scale {1} picks it (see DRAWS in chatterbot-persona(5))");
// The idle remarks are counted as well because a new draw_scale changes how many draws there are,
// and idle_remark_count asks for one remark for each.
inline constexpr const char* never_said_mended =
    N_("this reply is never said: no draw under draw_scale {1} picks it; under draw_scale {2} it is, with {3} idle "
       "remarks, one for each draw (see DRAWS in chatterbot-persona(5))");
inline constexpr const char* never_said_shared =
    N_("draw_scale {1} leaves {2} replies never said; under draw_scale {3} every one of them is, with {4} idle "
       "remarks, one for each draw (see DRAWS in chatterbot-persona(5))");
// {3} is the same share turned over: 2 of 100 draws are about 1 in 50 turns.
inline constexpr const char* seldom_said =
    N_("this reply is seldom said: {1} of the {2} draws pick it, about 1 in {3} turns that come to it");
inline constexpr const char* seldom_said_mended =
    N_("this reply is seldom said: {1} of the {2} draws pick it, about 1 in {3} turns that come to it; under "
       "draw_scale {4} it is not, with {5} idle remarks, one for each draw");
inline constexpr const char* argument_not_shown_one =
    N_("the reply shows 1 argument but its body has 0 %s: the last is never shown");
// For exactly one argument too many, such as 3 arguments and 2 %s; with 4 arguments and 2 %s the
// last two are lost and arguments_not_shown fits.
inline constexpr const char* argument_not_shown_last =
    N_("the reply shows {1} arguments but its body has {2} %s: the last is never shown");
inline constexpr const char* arguments_not_shown =
    N_("the reply shows {1} arguments but its body has {2} %s: the last ones are never shown");
// Such a keyword can be written because unquoted() turns \n, or \x0A, into a real line end.
inline constexpr const char* keyword_never_matches =
    N_("this keyword holds a line end, which no line holds: it never matches");

// Transcripts.
inline constexpr const char* transcript_start = N_("start needs a time of day, such as 12:34:56");
inline constexpr const char* second_start = N_("a second start");
inline constexpr const char* expected_entry = N_("expected start, said or typed");
inline constexpr const char* expected_entry_text =
    N_("expected a text in double quotes, as in a persona file, and nothing after it");
inline constexpr const char* after_entry_text = N_("nothing may follow the text but a comment");
inline constexpr const char* typed_first = N_("a typed line comes after a said one, never first");
// States what was found, two said lines in a row, whereas typed_first states the rule that was
// broken.
inline constexpr const char* said_twice = N_("a said line comes after a said one");
inline constexpr const char* no_start = N_("the transcript has no start");
inline constexpr const char* nothing_said = N_("the transcript has nothing said");

}  // namespace persona_file::says
