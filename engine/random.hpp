// The conversation's random generator and the per-turn draw.  The generator
// is a 32-bit linear congruential one whose values are bits 16 to 30 of its
// state; each turn takes exactly one value, before its line is read.
#pragma once

#include <cstdint>

namespace engine {

struct Generator {
    std::uint32_t state = 0;
};

inline constexpr std::uint32_t random_multiplier = 214013;
inline constexpr std::uint32_t random_increment = 2531011;
inline constexpr double draw_divisor = 32767.0;

constexpr void seed_random(Generator& g, std::uint16_t seed) { g.state = seed; }

// The next value, 0 to 32767.
constexpr int next_random(Generator& g)
{
    g.state = g.state * random_multiplier + random_increment;  // mod 2^32
    return static_cast<int>((g.state >> 16) & 0x7FFF);
}

// The turn's draw, 0 to trunc(scale): division first, then the scale, truncated.
constexpr std::int16_t draw_for(int r, double scale)
{
    return static_cast<std::int16_t>(r / draw_divisor * scale);
}

constexpr std::int16_t next_draw(Generator& g, double scale) { return draw_for(next_random(g), scale); }

}  // namespace engine
