/*
 * Chooses raw or converted mode from a locale name, by cutting out its codeset and matching that,
 * folded, against the Shift_JIS spellings.
 */
#include "terminal/mode.hpp"

#include <algorithm>
#include <cstdlib>

#include "host/host.hpp"

namespace terminal {

std::string_view locale_from_environment()
{
    if (const char* console = host::console_locale()) return console;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set but empty counts as unset, so the next one is tried.
        if (value && *value) return value;
    }
    return host::default_locale();
}

std::string_view codeset_of(std::string_view locale)
{
    std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return {};
    std::string_view rest = locale;
    rest.remove_prefix(dot + 1);
    // Without "@", find gives npos and min keeps the whole rest; the view still points into the
    // caller's characters.
    return {rest.data(), std::min(rest.find('@'), rest.size())};
}

bool is_shift_jis(std::string_view codeset)
{
    char folded[32];
    std::size_t n = 0;
    for (char c : codeset) {
        if (c == '-' || c == '_') continue;
        // Keeps the write below in bounds; no name matched here comes near 32 characters.
        if (n == sizeof folded) return false;
        folded[n++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::string_view name(folded, n);
    for (std::string_view sjis : {"sjis", "shiftjis", "cp932", "windows31j", "mskanji", "pck"})
        if (name == sjis) return true;
    return false;
}

Mode mode_for(std::string_view locale) { return is_shift_jis(codeset_of(locale)) ? Mode::raw : Mode::converted; }

}  // namespace terminal
