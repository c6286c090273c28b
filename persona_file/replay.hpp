// Transcripts held again (chatterbot --test): a conversation run in memory
// from a transcript's typed lines, what the persona says held to what the
// transcript recorded, and each difference told with what in the persona
// answered the turn; and the transcript made to say what the persona now
// says (--test --update).  The names of turns are also the trace's.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/memory_host.hpp"
#include "messages/messages.hpp"
#include "persona_file/persona_file.hpp"
#include "persona_file/transcript.hpp"

namespace persona_file {

// What answered a turn, with the line of the file it was written on
// (FILE:LINE: ...), or, for a built-in persona (no lines), the rule's
// number: "PERSONA:LINE: turn 2, draw 5: rule 3, keyword "金", reply 1 of 1".
class TurnNames {
public:
    TurnNames(const char* name, const engine::PersonaScript& script, const PersonaFile::Lines* lines)
        : name_(name), script_(script), lines_(lines)
    {
    }
    std::string operator()(const engine::Turn& t) const;

private:
    const char* name_;
    const engine::PersonaScript& script_;
    const PersonaFile::Lines* lines_;
};

// A transcript held again: give it to engine::run_conversation, then call
// finish().  The clock stands at the transcript's start; its typed lines
// are given one at a time, read for read; what the persona says before
// each read, and at the end, is held to the said line there.
class Replay final : public engine::MemoryHost {
public:
    Replay(const Transcript& t, const char* name, const TurnNames& names, const messages::Catalogue* language);
    // Out of line, as the constructor is: the host's virtual table is then
    // made here alone, with this library's type information, and not again
    // in a program built without it.
    ~Replay() override;

    std::size_t read_input(char* into, std::size_t room) override;
    void traced(const engine::Turn& turn) override { spoke_ = names_(turn); }

    // After the conversation: the last said, and what was never reached.
    void finish();
    // How many said lines differ (or are missing, or were never reached),
    // and each difference as the lines told of it (NAME:LINE: ...).
    int difference_count() const { return count_; }
    const std::vector<std::string>& differences() const { return differences_; }
    // Whether only the texts said differ, so that the persona's own can
    // take their places; and what the persona said for each said entry,
    // by its line.
    bool fits() const { return fits_; }
    const std::vector<std::pair<std::size_t, std::string>>& now_said() const { return now_; }

private:
    void compare_said();
    std::string told(const char* text, std::initializer_list<std::string_view> arguments) const;

    const Transcript& t_;
    const char* name_;
    const TurnNames& names_;
    const messages::Catalogue* language_;
    std::size_t next_ = 0, typed_at_ = 0;
    std::string spoke_;
    std::vector<std::pair<std::size_t, std::string>> now_;
    std::vector<std::string> differences_;
    int count_ = 0;
    bool fits_ = true;
};

// A transcript's text with each said line replaced by what the persona now
// says (Replay::now_said); comments, typed lines and everything else as
// they were.
std::string updated_transcript(std::string_view text, const std::vector<std::pair<std::size_t, std::string>>& now);

// A said text in the persona file's notation: each coloured run as its
// colour word and its text in quotes ("cyan "ふーん""), and what lies
// between them as a text of its own.
std::string in_notation(std::string_view said);

}  // namespace persona_file
