// The texts the programs tell people.  Each is one whole sentence in
// English whose arguments stand numbered, {1} to {9}; the English is also
// its name in a language's catalogue (po/LANGUAGE.po), where a translation
// may put the arguments in another order.  The catalogues are compiled into
// the programs, and a text is filled by fill(), never used as a printf
// format: whatever a translation holds, only {1} to {9} are replaced.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// Marks a text for the catalogues (xgettext --keyword=N_).
#define N_(text) text

namespace messages {

struct Translation {
    const char* english;
    const char* text;  // UTF-8
};

// The translations of one language, or none: English.
struct Catalogue {
    const char* language;  // "ja"
    const Translation* translations;
    std::size_t count;
};

// The catalogue of a language ("ja"), or null: English.
const Catalogue* catalogue_for(std::string_view language);

// The catalogue messages are told from, as gettext chooses: the first of
// `languages` (LANGUAGE, "ja:en") that has one or is English, unless the
// locale (the first of LC_ALL, LC_MESSAGES and LANG) is C or POSIX, when it
// is English; else the locale's language ("ja_JP.UTF-8": "ja").
const Catalogue* catalogue_for(std::string_view languages, std::string_view locale);

// `english` in the catalogue's language, or `english` itself.
const char* translated(const Catalogue* catalogue, const char* english);

// `text` with each {N} replaced by arguments[N - 1]; anything else in it,
// a % or a brace, stands as it is.
std::string fill(std::string_view text, std::initializer_list<std::string_view> arguments = {});

// The same at `out`, cut at `room` bytes, for the programs' own layers,
// which keep to fixed buffers: how many bytes.
std::size_t fill_into(char* out, std::size_t room, std::string_view text,
                      std::initializer_list<std::string_view> arguments = {});

// The C library's words for the errors a program meets with its files, as
// the hosts whose C libraries speak only English give them (Windows, the
// page), so that the catalogues translate them as any text.
inline constexpr const char* system_errors[] = {
    N_("No such file or directory"), N_("Permission denied"),      N_("Is a directory"),
    N_("No space left on device"),   N_("File exists"),            N_("Input/output error"),
    N_("Read-only file system"),     N_("File name too long"),     N_("Too many open files"),
    N_("Not a directory")};

// translated() then fill().
inline std::string said(const Catalogue* catalogue, const char* english,
                        std::initializer_list<std::string_view> arguments = {})
{
    return fill(translated(catalogue, english), arguments);
}

}  // namespace messages
