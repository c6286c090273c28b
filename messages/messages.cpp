// The catalogues and the filling of texts (messages.hpp).
#include "messages/messages.hpp"

#include <algorithm>
#include <cstring>

namespace messages {

// Made from po/ja.po when the programs are built.
extern const Translation japanese[];
extern const std::size_t japanese_count;

const Catalogue* catalogue_for(std::string_view language)
{
    // Static, so the pointer handed out stays good after the call; the caller does not own it.
    static const Catalogue ja{"ja", japanese, japanese_count};
    return language == "ja" ? &ja : nullptr;
}

namespace {

// A locale's or a list entry's language: "ja" of "ja_JP.UTF-8@x".
std::string_view language_of(std::string_view name) { return name.substr(0, name.find_first_of("_.@")); }

}  // namespace

const Catalogue* catalogue_for(std::string_view languages, std::string_view locale)
{
    const std::string_view own = language_of(locale);
    // An empty locale counts as C here, and "C.UTF-8" is cut to "C": either gives English,
    // whatever `languages` lists.
    if (own.empty() || own == "C" || own == "POSIX") return nullptr;
    while (!languages.empty()) {
        const std::size_t colon = std::min(languages.find(':'), languages.size());
        const std::string_view language = language_of(languages.substr(0, colon));
        // English has no catalogue to find, so without this "en:ja" would go on to Japanese.
        if (language == "en") return nullptr;
        if (const Catalogue* c = catalogue_for(language)) return c;
        // After the last entry colon + 1 lies past the end, which remove_prefix may not be given.
        languages.remove_prefix(std::min(colon + 1, languages.size()));
    }
    return catalogue_for(own);
}

const char* translated(const Catalogue* catalogue, const char* english)
{
    if (!catalogue) return english;
    for (std::size_t i = 0; i < catalogue->count; ++i)
        if (std::strcmp(catalogue->translations[i].english, english) == 0) return catalogue->translations[i].text;
    return english;
}

namespace {

// Each piece of the filled text, in order, to `put`.
template <typename Put>
void each_piece(std::string_view text, std::initializer_list<std::string_view> arguments, Put&& put)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "{3}" gives 3; "{x}" gives 72, which the range below turns away.
        const int n = i + 2 < text.size() && text[i] == '{' && text[i + 2] == '}' ? text[i + 1] - '0' : 0;
        if (n >= 1 && n <= 9 && static_cast<std::size_t>(n) <= arguments.size()) {
            put(arguments.begin()[n - 1]);
            // With the loop's own step this passes all three bytes. The argument is not scanned
            // again, so a "{2}" within it stays.
            i += 2;
        } else {
            put(text.substr(i, 1));
        }
    }
}

}  // namespace

std::size_t fill_into(char* out, std::size_t room, std::string_view text, std::initializer_list<std::string_view> arguments)
{
    std::size_t size = 0;
    each_piece(text, arguments, [&](std::string_view piece) {
        // `size` never passes `room`, so the difference cannot wrap; once full, later pieces add
        // nothing.
        const std::size_t n = std::min(piece.size(), room - size);
        std::memcpy(out + size, piece.data(), n);
        size += n;
    });
    // A result equal to `room` may be a cut or an exact fit, so fill() tries again until it is
    // less.
    return size;
}

}  // namespace messages
