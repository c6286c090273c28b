// The script of ぽにちゃん, the baby persona that babybot runs.
#pragma once

#include "engine/script.hpp"

namespace personas::baby {

extern const engine::PersonaScript script;

}  // namespace personas::baby
