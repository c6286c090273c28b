// Transcripts: a conversation kept as plain text, to be held again as a
// test (chatterbot --record, chatterbot --test).  One entry a line, texts
// in the persona file's notation (UTF-8 in double quotes, with \" \\ \n
// \e \xHH):
//
//     # a comment
//     start 12:34:56            the time the conversation started at
//     said "…]] "               what the program wrote before it read on
//     typed "たろう\n"           what it read then, its line end included;
//     typed ""                  or the end of the input
//
// said and typed take turns, a said first; the last said is what it wrote
// before the end.  chatterbot(6) describes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "persona_file/persona_file.hpp"

namespace persona_file {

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
// in `problems`, FILE:LINE:COLUMN as a persona file's.
bool read_transcript(std::string_view text, Transcript& transcript, std::vector<Problem>& problems);

// One entry's line of a transcript, its line end included.
std::string transcript_line(bool typed, std::string_view cp932);

}  // namespace persona_file
