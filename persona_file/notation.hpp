// The words and quoting of the persona file's notation, which its reader,
// its writer and the transcripts share; the page's editor and Vim's syntax
// file know the same words (a test holds them to these).
#pragma once

#include <string>
#include <string_view>

namespace persona_file {

// The words a line may begin with, besides a colour word (a reply).
inline constexpr std::string_view statement_words[] = {
    "greetings", "prompt", "special_name", "special_name_reply", "default_name_reply", "draw_scale", "rule",
    "exit_words", "exit_message", "quit_keys", "quit_question", "answer_prompt", "farewells", "idle_remarks",
    "example"};
// By the order of engine::Colour and engine::Pick.
inline constexpr std::string_view colour_words[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan"};
inline constexpr std::string_view pick_words[] = {"fixed", "three", "three_wide", "four"};
// What may follow a reply's body: its arguments, in parentheses, and the
// two words of what is not the usual shape.
inline constexpr std::string_view argument_words[] = {"line", "name"};
inline constexpr std::string_view option_words[] = {"ending", "flood"};

// A CP932 text as it is written in a file: in double quotes, UTF-8, with
// escapes for what cannot stand there or would not read back the same.
std::string quoted(std::string_view cp932);

// The inverse of quoted(), for persona files and transcripts alike: the
// text in double quotes that `line` begins with, its CP932 appended to
// `cp932`.  `length` is how many bytes of `line` it took, closing quote
// included; or, when it cannot be read, `problem` says why (a text of
// messages.hpp, with its arguments) and `at` is the byte of `line` the
// problem is told at.
struct Unquoted {
    std::size_t length = 0;
    std::size_t at = 0;
    const char* problem = nullptr;
    std::string argument, second_argument;
};
Unquoted unquoted(std::string_view line, std::string& cp932);

// A byte as a message names it: 0x8A.
std::string byte_named(char byte);

// A decimal number as the notation writes one (35.1, 20, 2.5e1, -1), into
// the double nearest to it: true, or false for anything else.  At most 15
// significant digits, and an exponent that keeps them from 1e-22 to 1e22
// apart from ones far beyond the largest draw scale, so that one rounding
// gives the nearest double exactly, with no table and on every host.
bool read_decimal(std::string_view text, double& value);

// The shortest decimal that read_decimal reads back as `value`.
std::string written_decimal(double value);

}  // namespace persona_file
