// Reading and writing transcripts (transcript.hpp).
#include "persona_file/transcript.hpp"

#include <cstdio>

#include "cp932/cp932.hpp"
#include "persona_file/notation.hpp"

namespace persona_file {

namespace {

int hex(char h)
{
    return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
}

// The CP932 of a text in double quotes that fills `text`; false, with the
// byte where it goes wrong, for anything else.
bool unquoted(std::string_view text, std::string& cp932, std::size_t& wrong)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return wrong = 0, false;
    for (std::size_t i = 1; i + 1 < text.size();) {
        const char c = text[i];
        if (c == '\\') {
            const char e = i + 2 < text.size() ? text[i + 1] : '\0';
            if (e == '"' || e == '\\') cp932 += e, i += 2;
            else if (e == 'n') cp932 += '\n', i += 2;
            else if (e == 'e') cp932 += '\x1b', i += 2;
            else if (e == 'x' && i + 4 < text.size() && hex(text[i + 2]) >= 0 && hex(text[i + 3]) >= 0)
                cp932 += static_cast<char>(hex(text[i + 2]) << 4 | hex(text[i + 3])), i += 4;
            else return wrong = i, false;
            continue;
        }
        if (c == '"') return wrong = i, false;
        const cp932::Utf8Sequence s = cp932::decode_utf8(text.substr(i, text.size() - 1 - i));
        if (s.length == 0) return wrong = i, false;
        const unsigned code = s.code_point < 0x80 ? s.code_point : cp932::code_of(s.code_point);
        if (code == cp932::no_code && s.code_point != 0) return wrong = i, false;
        if (code > 0xFF) cp932 += static_cast<char>(code >> 8);
        cp932 += static_cast<char>(code & 0xFF);
        i += s.length;
    }
    return true;
}

}  // namespace

bool read_transcript(std::string_view text, Transcript& transcript, std::vector<Problem>& problems)
{
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        line.remove_prefix(first);
        const std::size_t column = first + 1;
        auto fail = [&](std::size_t at, std::string message) {
            problems.push_back({number, column + at, std::move(message)});
        };
        if (line.starts_with("start ")) {
            int h, m, s;
            char rest;
            if (std::sscanf(std::string(line.substr(6)).c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &rest) != 3 || h > 23 ||
                m > 59 || s > 59 || h < 0 || m < 0 || s < 0)
                fail(6, "start needs a time of day, such as 12:34:56");
            else if (transcript.hour >= 0)
                fail(0, "a second start");
            else
                transcript.hour = h, transcript.minute = m, transcript.second = s;
            continue;
        }
        const bool typed = line.starts_with("typed ");
        if (!typed && !line.starts_with("said ")) {
            fail(0, "expected start, said or typed");
            continue;
        }
        const std::size_t at = typed ? 6 : 5;
        std::string bytes;
        std::size_t wrong = 0;
        if (!unquoted(line.substr(at), bytes, wrong)) {
            fail(at + wrong, "expected a text in double quotes, as in a persona file, and nothing after it");
            continue;
        }
        const bool said_expected = transcript.entries.empty() || transcript.entries.back().typed;
        if (typed == said_expected) {
            fail(0, typed ? "a typed line comes after a said one, never first or after another typed one"
                          : "a said line comes after a said one");
            continue;
        }
        transcript.entries.push_back({typed, std::move(bytes), number});
    }
    if (transcript.hour < 0 && problems.empty()) problems.push_back({1, 1, "the transcript has no start"});
    if (transcript.entries.empty() && problems.empty()) problems.push_back({1, 1, "the transcript has nothing said"});
    return problems.empty();
}

std::string transcript_line(bool typed, std::string_view cp932)
{
    return (typed ? "typed " : "said ") + quoted(cp932) + "\n";
}

}  // namespace persona_file
