// What both programs do: run one conversation of their script on the
// console and give its exit status.
#pragma once

#include "engine/script.hpp"

namespace programs {

int talk(const engine::PersonaScript& script);

}  // namespace programs
