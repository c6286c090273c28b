// What every program does: run one conversation of its script on the
// console and end the process with its exit status.
#pragma once

#include "engine/conversation.hpp"
#include "engine/script.hpp"

namespace programs {

// Told what answered each turn (chatterbot --trace).
class Tracer {
public:
    virtual ~Tracer() = default;
    virtual void turn(const engine::Turn& turn) = 0;
};

// The engine's seams, bound to the process's standard streams and the
// console; chatterbot --record keeps what passes through them.
class ConsoleHost : public engine::Host {
public:
    explicit ConsoleHost(Tracer* tracer = nullptr) : tracer_(tracer) {}
    std::size_t read_input(char* into, std::size_t room) override;
    void write_text(std::string_view text) override;
    void get_time(int& hour, int& minute, int& second) override;
    void ring_bell() override;
    void clear_screen() override;
    void traced(const engine::Turn& turn) override
    {
        if (tracer_) tracer_->turn(turn);
    }
    // Once the conversation has ended with `status`: the process's status.
    virtual int finished(int status) { return status; }

private:
    Tracer* tracer_;
};

// The conversation on `host`, then the end of the process, its last output
// written first.
[[noreturn]] int talk(const engine::PersonaScript& script, ConsoleHost& host);
[[noreturn]] int talk(const engine::PersonaScript& script, Tracer* tracer = nullptr);

}  // namespace programs
