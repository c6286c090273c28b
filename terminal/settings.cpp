#include "terminal/settings.hpp"

#include <cstdlib>
#include <cstring>

#include "host/host.hpp"
#include "terminal/mode.hpp"

namespace terminal {

namespace {

// UTF-8 needs no converter; any other codeset needs one each way between
// it and Unicode.
bool converter_knows(const char* codeset)
{
    if (names_utf8(codeset)) return true;
    host::Recoding* to = host::open_recoding(codeset, "UTF-8");
    if (!to) return false;
    host::close_recoding(to);
    host::Recoding* from = host::open_recoding("UTF-32LE", codeset);
    if (!from) return false;
    host::close_recoding(from);
    return true;
}

bool is_plain_ascii(std::string_view codeset)
{
    return codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII";
}

void copy_codeset(TerminalSettings& settings, std::string_view name)
{
    std::size_t n = std::min(name.size(), sizeof settings.codeset - 1);
    std::memcpy(settings.codeset, name.data(), n);
    settings.codeset[n] = '\0';
}

}  // namespace

TerminalSettings terminal_settings_for(std::string_view locale, const char* (*installed)(), bool no_colour)
{
    TerminalSettings settings;
    settings.no_colour = no_colour;
    std::string_view named = codeset_of(locale);
    if (!named.empty()) {
        copy_codeset(settings, named);
        if (converter_knows(settings.codeset)) return settings;
        std::memcpy(settings.unreachable, settings.codeset, sizeof settings.codeset);
    } else if (const char* from_locale = installed(); from_locale && *from_locale &&
                                                     !is_plain_ascii(from_locale)) {
        copy_codeset(settings, from_locale);
        if (converter_knows(settings.codeset)) return settings;
    }
    copy_codeset(settings, "UTF-8");
    return settings;
}

namespace {

// Whether `s` is `lower`, ASCII letters in either case.
bool equals_folded(std::string_view s, std::string_view lower)
{
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i]) != lower[i]) return false;
    return true;
}

}  // namespace

bool names_utf8(std::string_view codeset) { return equals_folded(codeset, "utf-8") || equals_folded(codeset, "utf8"); }

bool names_a_utf8(std::string_view codeset)
{
    return equals_folded(codeset.substr(0, 5), "utf-8") || equals_folded(codeset.substr(0, 4), "utf8");
}

TerminalSettings terminal_settings_from_environment()
{
    const char* no_colour = std::getenv("NO_COLOR");
    return terminal_settings_for(locale_from_environment(), host::installed_codeset, no_colour && *no_colour);
}

}  // namespace terminal
