// The Japanese manual pages read as a Japanese reader expects, as man
// shows them at 80 columns and at 60: no space where the source's lines
// meet inside Japanese text, lines filled to the width, never a line that
// begins with a closing mark (、。」） and the like) or ends with an opening
// one (「（), and no word hyphenated; and man has nothing to warn of.  The
// pages as written, unfilled, are shown to fail.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cp932/utf8.hpp"
#include "tmux.hpp"

namespace {

bool is_japanese(char32_t c)
{
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

int width_of(char32_t c) { return is_japanese(c) || (c >= 0x2E80 && c <= 0xA4CF) ? 2 : 1; }

std::u32string decoded(std::string_view line)
{
    std::u32string out;
    for (std::size_t i = 0; i < line.size();) {
        const cp932::Utf8Sequence s = cp932::decode_utf8(line.substr(i));
        out += s.length ? s.code_point : U'?';
        i += s.length ? s.length : 1;
    }
    return out;
}

int width_of(std::u32string_view line)
{
    int n = 0;
    for (char32_t c : line) n += width_of(c);
    return n;
}

constexpr std::u32string_view closing = U"、。，．）」』】〕〉》ーぁぃぅぇぉっゃゅょァィゥェォッャュョ！？";
constexpr std::u32string_view opening = U"（「『【〔〈《";

// What is wrong with a page as man shows it at `columns`, a line each.
std::vector<std::string> faults(const std::string& page, int columns)
{
    const std::string command = "LANG=ja_JP.UTF-8 LC_ALL= MANWIDTH=" + std::to_string(columns) + " man -l " + page;
    std::vector<std::string> found;
    const std::string warnings = tests::shell_output(command + " 2>&1 >/dev/null");
    if (!warnings.empty()) found.push_back("man warns: " + warnings);
    std::vector<std::u32string> lines;
    const std::string shown = tests::shell_output(command + " 2>/dev/null");
    for (std::size_t at = 0, end; at < shown.size(); at = end + 1) {
        end = shown.find('\n', at);
        if (end == std::string::npos) end = shown.size();
        lines.push_back(decoded(std::string_view(shown).substr(at, end - at)));
    }
    const int longest = columns - 2;  // the line length man sets
    auto tell = [&](std::size_t i, const char* what) {
        std::string line;
        for (char32_t c : lines[i]) {
            char utf8[4];
            line.append(utf8, cp932::put_utf8(c, utf8));
        }
        found.push_back(std::to_string(columns) + " columns, line " + std::to_string(i + 1) + ": " + what + ": " + line);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u32string& l = lines[i];
        const std::size_t text = l.find_first_not_of(U' ');
        if (text == std::u32string::npos) continue;
        const bool table = l.find(U"  ", text) != std::u32string::npos;  // its columns stand apart
        for (std::size_t k = text + 1; k + 1 < l.size() && !table; ++k)
            if (l[k] == U' ' && is_japanese(l[k - 1]) && is_japanese(l[k + 1])) tell(i, "a space inside Japanese text");
        if (closing.find(l[text]) != std::u32string_view::npos) tell(i, "begins with a closing mark");
        if (opening.find(l.back()) != std::u32string_view::npos) tell(i, "ends with an opening mark");
        if (l.back() == U'‐' || (l.back() == U'-' && l.size() > 1 && l[l.size() - 2] != U' ')) tell(i, "a word hyphenated");
        // Filled: the next line's first character, when it goes on with the
        // same Japanese text, did not fit on this one, but for what may
        // not begin a line pulling one back.
        if (i + 1 < lines.size()) {
            const std::u32string& next = lines[i + 1];
            const std::size_t next_text = next.find_first_not_of(U' ');
            if (next_text == text && next_text != std::u32string::npos && is_japanese(next[next_text]) &&
                is_japanese(l.back()) && width_of(l) + width_of(next[next_text]) + 4 <= longest)
                tell(i, "not filled");
        }
    }
    return found;
}

TEST(ManualPages, JapaneseReadsAsItShould)
{
    if (tests::shell_output("command -v man").empty()) GTEST_SKIP() << "man is not installed";
    for (const char* page : {"chatbot.6", "babybot.6", "chatterbot.6", "chatterbot-persona.5"}) {
        for (int columns : {80, 60}) {
            const std::vector<std::string> found = faults(BUILD_DIR "/man/ja/" + std::string(page), columns);
            EXPECT_TRUE(found.empty()) << page << ":\n" << [&] {
                std::string all;
                for (const std::string& f : found) all += f + "\n";
                return all;
            }();
        }
    }
    // The pages as written: spaces where their lines meet, and lines cut short.
    const std::vector<std::string> unmade = faults(SOURCE_DIR "/man/ja/chatbot.6", 80);
    EXPECT_GT(unmade.size(), 5u);
}

}  // namespace
