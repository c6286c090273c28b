// Transcripts: a conversation kept as plain text, to be held again as a
// test (chatterbot --record, chatterbot --test).  One entry a line, texts
// in the persona file's notation (UTF-8 in double quotes, with \" \\ \n
// \e \xHH):
//
//     # a comment
//     start 12:34:56            the time the conversation started at
//     said "…]] "               what the program wrote before it read on
//     typed "たろう\n"           what one read gave it then, its line end included;
//     typed ""                  or the end of the input
//
// A said comes first and a typed after each; two typed in a row are two
// reads with nothing said between them.  The last said is what it wrote
// before the end.  A byte order mark at the start is passed over.
// chatterbot(6) describes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "persona_file/persona_file.hpp"

namespace persona_file {

// The most a transcript may hold: about 49,000 turns of the adult persona,
// whose flood alone is 71 KB as it is written.
inline constexpr std::size_t max_transcript_size = std::size_t{64} << 20;

struct Transcript {
    int hour = -1, minute = 0, second = 0;
    struct Entry {
        bool typed;         // else said
        std::string bytes;  // CP932
        std::size_t line;   // in the transcript, from 1
    };
    std::vector<Entry> entries;
};

// Reads a transcript's text: true when it is one; every problem otherwise
// in `problems`, FILE:LINE:COLUMN as a persona file's, told in the
// catalogue's language (null: English).
bool read_transcript(std::string_view text, Transcript& transcript, std::vector<Problem>& problems,
                     const messages::Catalogue* language = nullptr);

// One entry's line of a transcript, its line end included.
std::string transcript_line(bool typed, std::string_view cp932);

}  // namespace persona_file
