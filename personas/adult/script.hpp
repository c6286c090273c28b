// The script of りぷ, the adult persona that chatbot runs.
#pragma once

#include "engine/script.hpp"

namespace personas::adult {

extern const engine::PersonaScript script;

}  // namespace personas::adult
