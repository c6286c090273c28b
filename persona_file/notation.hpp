// The words and quoting of the persona file's notation, which its reader and
// its writer share.
#pragma once

#include <string>
#include <string_view>

namespace persona_file {

// By the order of engine::Colour and engine::Pick.
inline constexpr std::string_view colour_words[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan"};
inline constexpr std::string_view pick_words[] = {"fixed", "three", "three_wide", "four"};

// A CP932 text as it is written in a file: in double quotes, UTF-8, with
// escapes for what cannot stand there or would not read back the same.
std::string quoted(std::string_view cp932);

// A decimal number as the notation writes one (35.1, 20, 2.5e1, -1), into
// the double nearest to it: true, or false for anything else.  At most 15
// significant digits, and an exponent that keeps them from 1e-22 to 1e22
// apart from ones far beyond the largest draw scale, so that one rounding
// gives the nearest double exactly, with no table and on every host.
bool read_decimal(std::string_view text, double& value);

// The shortest decimal that read_decimal reads back as `value`.
std::string written_decimal(double value);

}  // namespace persona_file
