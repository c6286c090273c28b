#include "terminal/settings.hpp"

#include <cstdlib>
#include <cstring>

#include "host/host.hpp"
#include "terminal/mode.hpp"

namespace terminal {

namespace {

// The codesets beyond UTF-8 that the converted mode opens the C library's
// converter for: the Japanese ones, Unicode's wide forms, and two Latin
// ones that show Japanese as "?".  A remote client chooses the locale, so
// no other converter module is ever loaded for it.  Each with the other
// names the C library knows it by.
constexpr std::string_view offered_codesets[][12] = {
    {"EUC-JP", "EUCJP", "UJIS", "CSEUCPKDFMTJAPANESE", "OSF00030010"},
    {"EUC-JISX0213"},
    {"ISO-2022-JP", "CSISO2022JP"},
    {"ISO-2022-JP-1"},
    {"ISO-2022-JP-2", "CSISO2022JP2"},
    {"ISO-2022-JP-3"},
    {"SHIFT_JISX0213"},
    {"UTF-16"},
    {"UTF-16LE"},
    {"UTF-16BE"},
    {"UTF-32"},
    {"UTF-32LE"},
    {"UTF-32BE"},
    {"ISO-8859-1", "ISO_8859-1:1987", "ISO-IR-100", "LATIN1", "L1", "IBM819", "CP819", "CSISOLATIN1", "8859_1",
     "OSF00010001"},
    {"ISO-8859-15", "ISO_8859-15:1998", "ISO-IR-203", "LATIN-9", "LATIN9"},
};

// Codeset names compared as the C library compares them: in either case,
// with "-" and "_" left out.
bool same_codeset(std::string_view a, std::string_view b)
{
    auto next = [](std::string_view s, std::size_t& i) {
        while (i < s.size() && (s[i] == '-' || s[i] == '_')) ++i;
        return i < s.size();
    };
    auto folded = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    std::size_t i = 0, j = 0;
    for (; next(a, i) && next(b, j); ++i, ++j)
        if (folded(a[i]) != folded(b[j])) return false;
    return !next(a, i) && !next(b, j);
}

// The first name of an offered codeset, which the converter is opened by,
// or "" for one not offered.
std::string_view offered_name(std::string_view codeset)
{
    for (const auto& names : offered_codesets)
        for (std::string_view name : names)
            if (!name.empty() && same_codeset(codeset, name)) return names[0];
    return {};
}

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

// The codeset `name` as the converter is opened by it: UTF-8 as it is
// named, an offered one by its first name; false for any other.
bool take_codeset(TerminalSettings& settings, std::string_view name)
{
    copy_codeset(settings, name);
    if (names_utf8(name)) return true;
    const std::string_view offered = offered_name(name);
    if (offered.empty()) return false;
    copy_codeset(settings, offered);
    return converter_knows(settings.codeset);
}

}  // namespace

TerminalSettings terminal_settings_for(std::string_view locale, const char* (*installed)(), bool no_colour)
{
    TerminalSettings settings;
    settings.no_colour = no_colour;
    std::string_view named = codeset_of(locale);
    if (!named.empty()) {
        if (take_codeset(settings, named)) return settings;
        copy_codeset(settings, named);
        std::memcpy(settings.unreachable, settings.codeset, sizeof settings.codeset);
    } else if (const char* from_locale = installed(); from_locale && *from_locale &&
                                                     !is_plain_ascii(from_locale)) {
        if (take_codeset(settings, from_locale)) return settings;
    }
    copy_codeset(settings, "UTF-8");
    return settings;
}

namespace {

// Whether `s` begins with `lower`, ASCII letters in either case.
bool begins_folded(std::string_view s, std::string_view lower)
{
    if (s.size() < lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i)
        if ((s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i]) != lower[i]) return false;
    return true;
}

// Whether `s` is `lower`, ASCII letters in either case.
bool equals_folded(std::string_view s, std::string_view lower)
{
    return s.size() == lower.size() && begins_folded(s, lower);
}

}  // namespace

bool names_utf8(std::string_view codeset) { return equals_folded(codeset, "utf-8") || equals_folded(codeset, "utf8"); }

bool names_a_utf8(std::string_view codeset)
{
    return begins_folded(codeset, "utf-8") || begins_folded(codeset, "utf8");
}

TerminalSettings terminal_settings_from_environment()
{
    const char* no_colour = std::getenv("NO_COLOR");
    return terminal_settings_for(locale_from_environment(), host::installed_codeset, no_colour && *no_colour);
}

}  // namespace terminal
