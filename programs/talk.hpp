// What both programs do: run one conversation of their script on the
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

[[noreturn]] int talk(const engine::PersonaScript& script, Tracer* tracer = nullptr);

}  // namespace programs
