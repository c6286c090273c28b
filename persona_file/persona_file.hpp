// Persona files: a persona written as UTF-8 text (or Shift_JIS, CP932
// throughout, which is read as its UTF-8), read into the persona
// data model and checked by the same check_script the built-in scripts pass
// when they compile; and any script written back as such a file.  The
// grammar is in the manual page chatterbot-persona(5).
//
// Reading allocates (the script's tables and the CP932 form of its texts
// are kept here); a conversation of the script read allocates nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script.hpp"
#include "messages/messages.hpp"

namespace persona_file {

using engine::PersonaScript;

// What a persona file may hold, besides what the data model limits
// (engine::max_keywords, max_replies, max_args, 255 bytes a keyword).
inline constexpr std::size_t max_file_size = 1 << 20;
inline constexpr std::size_t max_rules = 4096;
inline constexpr int max_flood_copies = 65535;
inline constexpr std::size_t max_listed_words = 255;  // exit words, and quit keys

struct Problem {
    std::size_t line;    // from 1
    std::size_t column;  // from 1, in characters
    std::string message;
    bool warning = false;  // the persona runs, but perhaps not as meant
};

class PersonaFile {
public:
    PersonaFile();
    ~PersonaFile();
    PersonaFile(const PersonaFile&) = delete;  // the script points into this object
    PersonaFile& operator=(const PersonaFile&) = delete;

    // Reads a persona file's text; true when it holds a sound persona, which
    // warnings do not change.  Every problem found, and every warning, is
    // in problems(), the errors first, each in the order of the file, told
    // in the catalogue's language (null: English).
    bool read(std::string_view text, const messages::Catalogue* language = nullptr);

    const std::vector<Problem>& problems() const { return problems_; }
    // The script read; only to be run when read gave true.
    const PersonaScript& script() const { return script_; }
    // The file's first line, when it is a comment ("# title"), without "# ".
    const std::string& title() const { return title_; }

    // A line written beside a rule (example "…"), which the rule answers.
    struct Example {
        std::size_t rule;  // its place in the script's rules
        std::string line;  // CP932
    };
    const std::vector<Example>& examples() const;

    // The line each part was written on, by its place in the script.
    struct Lines {
        std::vector<std::size_t> rules, idle_remarks, exit_words, quit_keys;
    };
    const Lines& lines() const { return lines_; }

    struct Storage;  // what the script points into

private:
    PersonaScript script_{};
    std::vector<Problem> problems_;
    std::string title_;
    Lines lines_;
    std::unique_ptr<Storage> storage_;
};

// `script` as the text of a persona file, which reads back into the very
// same script; `title` becomes its first comment; `examples` stand under
// their rules.
std::string file_text(const PersonaScript& script, std::string_view title,
                      std::span<const PersonaFile::Example> examples = {});

}  // namespace persona_file
