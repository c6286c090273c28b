// What the reader (read.cpp) and the check of what it read (findings.cpp)
// share: where each part of the persona was written, and the telling of
// problems at those places, in one language.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "engine/check.hpp"
#include "engine/script.hpp"
#include "messages/messages.hpp"
#include "persona_file/persona_file.hpp"

namespace persona_file {

struct Position {
    std::size_t line = 0;  // 0: nowhere in the file
    std::size_t column = 0;
};

// Where a reply's parts were written.
struct ReplyPlaces {
    Position at;    // its colour word
    Position body;  // the opening quote of its body
    Position args;  // the parenthesis of its arguments, or nowhere
};

struct RulePlaces {
    Position at;
    std::array<Position, engine::max_keywords> keywords{};
    std::array<ReplyPlaces, engine::max_replies> replies{};
    std::size_t replies_written = 0;  // more than max_replies are counted, not kept
    bool damaged = false;             // a line of it did not read: its count is not told
};

struct Places {
    std::vector<ReplyPlaces> greetings, farewells, idle_remarks;
    std::vector<RulePlaces> rules;
    std::vector<Position> exit_words, quit_keys, examples;
    // The statements, each where its word stands; nowhere when not written.
    Position special_name, draw_scale, prompt, answer_prompt;
    Position greetings_heading, farewells_heading, idle_remarks_heading, exit_words_heading, quit_keys_heading;
    ReplyPlaces special_name_reply, default_name_reply, exit_message, quit_question;
    bool draw_scale_damaged = false, idle_damaged = false;  // a line of theirs did not read
};

// Problems, each told as a text of messages.hpp in the catalogue's language.
struct Telling {
    std::vector<Problem>& problems;
    const messages::Catalogue* catalogue;

    std::string said(const char* text, std::initializer_list<std::string_view> arguments = {}) const
    {
        return messages::said(catalogue, text, arguments);
    }
    bool fail(Position where, const char* text, std::initializer_list<std::string_view> arguments = {})
    {
        problems.push_back({where.line, where.column, said(text, arguments)});
        return false;
    }
    void warn(Position where, const char* text, std::initializer_list<std::string_view> arguments = {})
    {
        problems.push_back({where.line, where.column, said(text, arguments), true});
    }
};

// A rule's count of replies against its pick's.
void tell_reply_count(Position at, engine::Pick pick, std::size_t given, Telling& telling);

// The check of the persona read into `script`, its problems told at their
// places: the data model's own check, the replies no draw picks (with the
// draw_scale that would pick them), and the examples reaching their rules.
void check_persona(const engine::PersonaScript& script, const std::vector<PersonaFile::Example>& examples,
                   const Places& places, Telling& telling);

}  // namespace persona_file
