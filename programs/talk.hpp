// What both programs do: run one conversation of their script on the
// console and end the process with its exit status.
#pragma once

#include "engine/script.hpp"

namespace programs {

[[noreturn]] int talk(const engine::PersonaScript& script);

}  // namespace programs
