// The clock services: function 2Ch reads the time of day, function 2Dh sets
// it.  The time of day is the host's local time; a time set
// through 2Dh makes every later 2Ch of this process run on from it, and the
// host's own clock is never touched.
#pragma once

#include <cstdint>

namespace dos {

struct TimeOfDay {
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
    std::uint8_t hundredths;
};

inline constexpr std::uint8_t time_accepted = 0x00;
inline constexpr std::uint8_t time_rejected = 0xFF;

// Function 2Ch, get system time.  It cannot fail.
TimeOfDay get_system_time();

// Function 2Dh, set system time: time_accepted, or time_rejected for a time
// outside 0-23 : 0-59 : 0-59 . 0-99, which leaves the clock as it was.
std::uint8_t set_system_time(TimeOfDay time);

}  // namespace dos
