// A host that allocates nothing: input from a span of bytes in text mode
// (a CR directly before an LF dropped), output counted and optionally handed
// to a sink, a fixed clock.  For the fuzz target, the allocation count and
// the benchmarks.
#pragma once

#include <cstddef>
#include <string_view>

#include "dos/terminal_output.hpp"
#include "engine/conversation.hpp"

namespace tests {

class StreamHost final : public engine::Host {
public:
    StreamHost(std::string_view input, int minute, int second, dos::OutputConverter* converter = nullptr)
        : input_(input), minute_(minute), second_(second), converter_(converter)
    {
    }

    int peek_byte() override { return next(false); }
    int read_byte() override { return next(true); }
    void write_text(std::string_view text) override
    {
        written += text.size();
        if (converter_) converter_->convert(text, sink_);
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
        if (converter_) converter_->finish(sink_);
    }

    std::size_t written = 0;  // CP932 bytes the engine wrote

private:
    int next(bool take)
    {
        if (position_ >= input_.size()) return engine::end_of_input;
        if (input_[position_] == '\r' && position_ + 1 < input_.size() && input_[position_ + 1] == '\n') ++position_;
        unsigned char c = static_cast<unsigned char>(input_[position_]);
        if (take) ++position_;
        return c;
    }

    class CountingSink final : public dos::ByteSink {
    public:
        void put(std::string_view bytes) override { converted += bytes.size(); }
        std::size_t converted = 0;
    };

    std::string_view input_;
    std::size_t position_ = 0;
    int minute_;
    int second_;
    dos::OutputConverter* converter_;
    CountingSink sink_;
};

}  // namespace tests
