// A host that allocates nothing: input from a span of bytes in text mode
// (a CR directly before an LF dropped), output counted and optionally
// converted, a fixed clock.  For the fuzz target, the allocation count and
// the benchmarks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "terminal/output.hpp"
#include "engine/conversation.hpp"

namespace tests {

class StreamHost final : public engine::Host {
public:
    StreamHost(std::string_view input, int minute, int second, terminal::OutputConverter* converter = nullptr)
        : input_(input), minute_(minute), second_(second), converter_(converter)
    {
    }

    std::size_t read_input(char* into, std::size_t room) override
    {
        std::size_t n = 0;
        while (n < room && position_ < input_.size()) {
            const std::size_t take = std::min(room - n, input_.size() - position_);
            const char* from = input_.data() + position_;
            const void* cr = std::memchr(from, '\r', take);
            const std::size_t plain = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - from) : take;
            std::memcpy(into + n, from, plain);
            n += plain;
            position_ += plain;
            if (!cr) break;
            // The CR itself: dropped before an LF, kept otherwise.
            ++position_;
            if (position_ >= input_.size() || input_[position_] != '\n') into[n++] = '\r';
        }
        return n;
    }

    void write_text(std::string_view text) override
    {
        written += text.size();
        if (!converter_) return;
        while (!text.empty()) {
            const std::string_view piece = text.substr(0, 2048);
            text.remove_prefix(piece.size());
            converted += converter_->convert(piece, converted_bytes_);
        }
    }
    void get_time(int& hour, int& minute, int& second) override
    {
        hour = 0;
        minute = minute_;
        second = second_;
    }
    void ring_bell() override { write_text("\x07"); }
    void clear_screen() override { write_text("\x1b[2J"); }

    void finish()
    {
        if (converter_) converted += converter_->finish(converted_bytes_);
    }

    std::size_t written = 0;    // CP932 bytes the engine wrote
    std::size_t converted = 0;  // their converted bytes

private:
    std::string_view input_;
    std::size_t position_ = 0;
    int minute_;
    int second_;
    terminal::OutputConverter* converter_;
    char converted_bytes_[terminal::OutputConverter::room_for(2048)];
};

}  // namespace tests
