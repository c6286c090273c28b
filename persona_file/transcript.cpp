// Reading and writing transcripts (transcript.hpp).
#include "persona_file/transcript.hpp"

#include <cstdio>

#include "cp932/cp932.hpp"
#include "persona_file/messages.hpp"
#include "persona_file/notation.hpp"
#include "persona_file/places.hpp"

namespace persona_file {

namespace {

// The column of byte `at` of a UTF-8 line, counted in characters from 1, as
// the persona file's reader counts them.
std::size_t column_of(std::string_view line, std::size_t at)
{
    // The count starts at 1, so a byte at the start of the line is column 1, and an `at` beyond
    // the line gives the column just after its end.
    std::size_t column = 1;
    for (std::size_t i = 0; i < at && i < line.size(); ++column) {
        const std::size_t n = cp932::decode_utf8(line.substr(i)).length;
        // Bytes that decode to no length still move on by one, or the loop would never end; each
        // counts as one column.
        i += n ? n : 1;
    }
    return column;
}

}  // namespace

// Reading goes on after a bad line, so that one run tells the problems of the whole text. Neither
// `transcript` nor `problems` is cleared here: both must come in empty, since the result is true
// only when `problems` is empty at the end.
bool read_transcript(std::string_view text, Transcript& transcript, std::vector<Problem>& problems,
                     const messages::Catalogue* language)
{
    Telling telling{problems, language};
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // A last line without a line feed has `end` equal to the size, and removing one byte more
        // than there are would be undefined.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        line.remove_prefix(first);
        // Only spaces and tabs come before `first`, so bytes and characters agree here and
        // column_of is not needed.
        const std::size_t column = first + 1;
        auto fail = [&](std::size_t at, const char* message, std::initializer_list<std::string_view> arguments = {}) {
            telling.fail({number, column + at}, message, arguments);
        };
        if (line.starts_with("start ")) {
            int h, m, s;
            char rest;
            // The %c catches whatever follows the seconds: "12:34:56x" gives 4 conversions, not 3,
            // and is refused. %2d takes a sign, hence the tests below zero.
            if (std::sscanf(std::string(line.substr(6)).c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &rest) != 3 || h > 23 ||
                m > 59 || s > 59 || h < 0 || m < 0 || s < 0)
                fail(6, says::transcript_start);
            else if (transcript.hour >= 0)
                fail(0, says::second_start);
            else
                transcript.hour = h, transcript.minute = m, transcript.second = s;
            continue;
        }
        const bool typed = line.starts_with("typed ");
        if (!typed && !line.starts_with("said ")) {
            fail(0, says::expected_entry);
            continue;
        }
        std::size_t at = typed ? 6 : 5;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::string bytes;
        const Unquoted u = unquoted(line.substr(at), bytes);
        if (u.problem) {
            // With an opening quote the fault lies inside the text and the notation's own message
            // tells it; without one there is no text to speak of.
            if (at < line.size() && line[at] == '"')
                fail(column_of(line, at + u.at) - 1, u.problem, {u.argument, u.second_argument});
            else
                fail(column_of(line, at + u.at) - 1, says::expected_entry_text);
            continue;
        }
        if (const std::size_t rest = line.find_first_not_of(" \t", at + u.length);
            rest != std::string_view::npos && line[rest] != '#') {
            // column_of counts from 1 and fail adds to a column, hence the 1 taken off. In `said
            // "う" x` the x is byte 11 but the tenth character, and is told as column 10.
            fail(column_of(line, rest) - 1, says::after_entry_text);
            continue;
        }
        // Two typed in a row are two reads with nothing said between them.
        if (typed && transcript.entries.empty()) {
            fail(0, says::typed_first);
            continue;
        }
        // The test looks at the last entry kept, so a typed line refused above does not part two
        // said lines.
        if (!typed && !transcript.entries.empty() && !transcript.entries.back().typed) {
            fail(0, says::said_twice);
            continue;
        }
        transcript.entries.push_back({typed, std::move(bytes), number});
    }
    // Told only when nothing else was, so that a start line already refused is not also called
    // missing.
    if (transcript.hour < 0 && problems.empty()) telling.fail({1, 1}, says::no_start);
    if (transcript.entries.empty() && problems.empty()) telling.fail({1, 1}, says::nothing_said);
    return problems.empty();
}

std::string transcript_line(bool typed, std::string_view cp932)
{
    // The space belongs to the word, since read_transcript looks for "typed " and "said " with it.
    return (typed ? "typed " : "said ") + quoted(cp932) + "\n";
}

}  // namespace persona_file
