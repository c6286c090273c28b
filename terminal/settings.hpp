// What the converted mode needs to know of the terminal: the codeset it
// speaks and whether it wants colour.
//
// The codeset is the one the locale's name gives, when it is UTF-8 or one
// of the few others offered (EUC-JP, EUC-JISX0213, ISO-2022-JP and its -1,
// -2 and -3, SHIFT_JISX0213, UTF-16 and UTF-32 in each byte order,
// ISO-8859-1 and ISO-8859-15, under any name the C library knows them by)
// and the C library's converter knows it (so LANG=ja_JP.UTF-8 works where
// that locale is not installed); a name without one takes the codeset of
// the installed locale; the C and POSIX locales, plain ASCII and anything
// else give UTF-8.
// NO_COLOR, set and not empty, asks for replies without colour.
#pragma once

#include <string_view>

namespace terminal {

struct TerminalSettings {
    char codeset[64] = "UTF-8";
    bool no_colour = false;
    char unreachable[64] = "";  // the codeset the locale named, when the C library cannot convert it
};

TerminalSettings terminal_settings_from_environment();

// UTF-8 under either of its names, in any case: converted through the
// tables the build carries, with no converter module.
bool names_utf8(std::string_view codeset);
// UTF-8 under either name with more after it, such as "UTF-8-MAC": one of
// its kind, though the tables do not convert it.
bool names_a_utf8(std::string_view codeset);

// The codeset for a locale name, as above; `installed` is the codeset of the
// installed locale, asked for only when the name has none.
TerminalSettings terminal_settings_for(std::string_view locale, const char* (*installed)(), bool no_colour);

}  // namespace terminal
