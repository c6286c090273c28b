// A host in memory, for whole conversations in-process (chatterbot --test
// and the tests): input from a string, a few bytes a read if asked, output
// into a string, a fixed clock.  The bell and the screen clear are written
// as the console writes them.  Its output grows as the conversation goes:
// not for a conversation that must allocate nothing.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/conversation.hpp"
#include "pc9801/sequences.hpp"

namespace engine {

class MemoryHost : public Host {
public:
    // `most`: the most bytes one read gives, so that lines and characters
    // can be cut between reads.
    MemoryHost(std::string input, int hour, int minute, int second, std::size_t most = std::string::npos)
        : input_(std::move(input)), hour_(hour), minute_(minute), second_(second), most_(most)
    {
    }

    std::size_t read_input(char* into, std::size_t room) override
    {
        const std::size_t n = std::min({room, input_.size() - position_, most_});
        std::memcpy(into, input_.data() + position_, n);
        position_ += n;
        return n;
    }
    void write_text(std::string_view text) override { output += text; }
    void get_time(int& hour, int& minute, int& second) override
    {
        hour = hour_, minute = minute_, second = second_;
    }
    void ring_bell() override { output += '\x07'; }
    void clear_screen() override { output += pc9801::clear_screen; }

    std::string output;

private:
    std::string input_;
    std::size_t position_ = 0;
    int hour_, minute_, second_;
    std::size_t most_;
};

}  // namespace engine
