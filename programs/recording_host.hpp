// chatterbot --record: the conversation, as it passes through the console,
// kept as a transcript (persona_file/transcript.hpp): each time the engine
// reads, what it wrote before (said) and then the line it is given (typed;
// one line a read, so that the transcript takes turns as the conversation
// does); the last said when the process ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "programs/talk.hpp"

namespace programs {

class RecordingHost final : public ConsoleHost {
public:
    // `file`: a file of the host's (host::create_file), closed at the end;
    // `failed` tells an error in writing it.
    RecordingHost(int file, void (*failed)(int error), Tracer* tracer)
        : ConsoleHost(tracer), file_(file), failed_(failed)
    {
    }

    // The last said, and the file closed.  The status is the conversation's,
    // or, when the transcript could not all be written, the one of output
    // that failed, the error told.
    int finished(int status) override;

    std::size_t read_input(char* into, std::size_t room) override;
    void write_text(std::string_view text) override;
    void get_time(int& hour, int& minute, int& second) override;
    void ring_bell() override;
    void clear_screen() override;

    // A line of the transcript; a failure is kept, and told at the end.
    void put(const std::string& line);

private:
    void write_said();

    int file_;
    void (*failed_)(int error);
    int error_ = 0;
    std::string said_;
    char block_[8192];
    std::size_t next_ = 0, end_ = 0;
};

}  // namespace programs
