// Writes a Japanese manual page (man/ja/PAGE) as groff fills it well.
// groff cannot break Japanese text by itself, and takes the end of a
// source line for a space: so every place between two Japanese characters
// where a line may break gets a break point (\:), but before a closing mark
// (、。」）ー and the like, or a small kana) and after an opening one
// (「（ and the like); a source line that ends in Japanese text and is
// followed by one that goes on with it is joined to it (\c), with no space;
// and no word is hyphenated (.nh), so that a path, an option or an English
// word is never split in two (.nh, and HY 0 for the macros that set it
// again).  Examples, tables and unfilled text are left
// as they are, and so are a .TP's tag line and the NAME section, which
// whatis reads.
// Usage: make_japanese PAGE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cp932/utf8.hpp"

namespace {

bool is_japanese(char32_t c)
{
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// What a line may not begin with, and what it may not end with.
constexpr std::u32string_view closing = U"、。，．・：；？！゛゜ー々ゝゞヽヾ）」』】〕〉》〙〗｝］”’"
                                        U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ"
                                        U"\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D)]},.:;!?";
constexpr std::u32string_view opening = U"（「『【〔〈《〘〖｛［“‘\uFF08\uFF3B\uFF5B([{";

// A text line's units: a character (its code point, or 0 for an escape or
// a byte that is no UTF-8) and its bytes.
struct Unit {
    char32_t c;
    std::string_view bytes;
};

std::vector<Unit> units_of(std::string_view line)
{
    std::vector<Unit> units;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t n = 1;
        char32_t c = 0;
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char e = line[i + 1];
            n = 2;
            auto name = [&](std::size_t at) {  // (xx or [name] or one character, at `at`
                if (at >= line.size()) return at;
                if (line[at] == '(') return std::min(at + 3, line.size());
                if (line[at] == '[') return std::min(line.find(']', at) + 1, line.size());
                return at + 1;
            };
            if (e == '(') n = std::min<std::size_t>(4, line.size() - i);
            else if (e == '[') n = std::min(line.find(']', i) + 1, line.size()) - i;
            else if (e == 'f' || e == '*' || e == 'n') n = name(i + 2) - i;
        } else {
            const cp932::Utf8Sequence s = cp932::decode_utf8(line.substr(i));
            if (s.length) n = s.length, c = s.code_point;
        }
        units.push_back({c, line.substr(i, n)});
        i += n;
    }
    return units;
}

bool is_text(std::string_view line) { return !line.empty() && line[0] != '.' && line[0] != '\''; }

// A macro that sets its words in a font, and goes on with the text around it.
bool is_font_macro(std::string_view line)
{
    const std::string_view request = line.substr(0, line.find(' '));
    for (std::string_view m : {".B", ".I", ".BR", ".RB", ".IR", ".RI", ".BI", ".IB"})
        if (request == m && request.size() < line.size()) return true;
    return false;
}

char32_t first_character(std::string_view line)
{
    const std::vector<Unit> u = units_of(line);
    return u.empty() ? 0 : u.front().c;
}

// The first character of a line's words: a text line's, or a font macro's.
char32_t first_word_character(std::string_view line)
{
    if (is_font_macro(line)) {
        line.remove_prefix(line.find(' ') + 1);
        if (!line.empty() && line[0] == '"') line.remove_prefix(1);
    }
    return first_character(line);
}

char32_t last_character(std::string_view line)
{
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    const std::vector<Unit> u = units_of(line);
    return u.empty() ? 0 : u.back().c;
}

bool is_letter(char32_t c) { return c > ' ' && c < 0x80; }

// Whether the word of other letters that begins at unit `i` holds a
// hyphen, after which groff would break it even with hyphenation off
// (Ctrl-K, EUC-JP): \% keeps it whole.
bool breaks_at_hyphen(const std::vector<Unit>& u, std::size_t i)
{
    if (!is_letter(u[i].c) || (i > 0 && is_letter(u[i - 1].c))) return false;
    for (; i < u.size() && is_letter(u[i].c); ++i)
        if (u[i].c == '-') return true;
    return false;
}

std::string with_break_points(std::string_view line)
{
    std::string out;
    const std::vector<Unit> u = units_of(line);
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (breaks_at_hyphen(u, i)) out += "\\%";
        out += u[i].bytes;
        // Between two characters, one of them Japanese: never within a
        // word of other letters, nor beside a space or an escape.
        const char32_t here = u[i].c, next = i + 1 < u.size() ? u[i + 1].c : 0;
        if (next != 0 && here != ' ' && next != ' ' && (is_japanese(here) || is_japanese(next)) &&
            !contains(opening, here) && !contains(closing, next))
            out += "\\:";
    }
    return out;
}

// A font macro's words, each but the last that ends with a closing mark
// followed by a break point: ".BR black 、 red 、 cyan" may break after
// each 、, though its words stand together.
std::string macro_with_break_points(std::string_view line)
{
    std::string out;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t end = line[at] == '"' ? line.find('"', at + 1) : line.find(' ', at);
        end = end == std::string_view::npos ? line.size() : end + (line[at] == '"');
        const std::string_view word = line.substr(at, end - at);
        if (at > 0 && word[0] != '"' && word[0] != '\\' && word.find('-') != std::string_view::npos) out += "\\%";
        out += word;
        const std::size_t next = line.find_first_not_of(' ', end);
        if (at > 0 && next != std::string_view::npos && word[0] != '"' && contains(closing, last_character(word)) &&
            is_japanese(last_character(word)))
            out += "\\:";
        out += line.substr(end, (next == std::string_view::npos ? line.size() : next) - end);
        at = next == std::string_view::npos ? line.size() : next;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_japanese PAGE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::ostringstream out;
    bool filled = true, tag = false, name = false;  // name: the NAME section, which whatis reads as it stands
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool words = is_text(line) || is_font_macro(line);
        if (!words || !filled || name) {
            const std::string_view request = std::string_view(line).substr(0, line.find(' '));
            if (request == ".EX" || request == ".nf" || request == ".TS") filled = false;
            if (request == ".EE" || request == ".fi" || request == ".TE") filled = true;
            if (!words) tag = request == ".TP";
            if (request == ".SH") name = line == ".SH 名前" || line == ".SH NAME";
            out << line << '\n';
            // The examples' macros set hyphenation again from HY.
            if (request == ".TH") out << ".nr HY 0\n.nh\n";
            continue;
        }
        std::string text = is_text(line) ? with_break_points(line) : macro_with_break_points(line);
        // Joined to the next line's words: Japanese text going on with
        // Japanese text, and a closing mark (、。」) with whatever follows,
        // which no space may stand after; a break point between them where
        // one may stand.
        const char32_t last = last_character(line);
        const std::string_view next = i + 1 < lines.size() ? std::string_view(lines[i + 1]) : std::string_view();
        const char32_t first = is_text(next) || is_font_macro(next) ? first_word_character(next) : 0;
        if (!tag && first != 0 && is_japanese(last) && (is_japanese(first) || contains(closing, last))) {
            while (!text.empty() && text.back() == ' ') text.pop_back();
            if (!contains(opening, last) && !contains(closing, first) && first != ' ') text += "\\:";
            text += "\\c";
        }
        tag = false;
        out << text << '\n';
    }
    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    if (!file.flush()) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
