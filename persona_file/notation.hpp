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

}  // namespace persona_file
