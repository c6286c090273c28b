// The clock services of clock.hpp over the host's local time.
#include "dos/clock.hpp"

#include "host/host.hpp"

namespace dos {

namespace {

constexpr long long centis_per_day = 24LL * 60 * 60 * 100;

// A time set by function 2Dh, held against the host's steady clock: the
// clock runs on from it, whatever the zone's offset does meanwhile.
struct SetTime {
    bool set = false;
    long long at = 0;      // the time set, in hundredths since midnight
    long long steady = 0;  // the steady clock when it was set
};
SetTime set_time{};

long long host_centis_since_midnight()
{
    const host::LocalTime t = host::local_time();
    return ((t.hour * 60LL + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

}  // namespace

TimeOfDay get_system_time()
{
    long long t = set_time.set ? set_time.at + (host::steady_hundredths() - set_time.steady)
                               : host_centis_since_midnight();
    t %= centis_per_day;
    if (t < 0) t += centis_per_day;
    return TimeOfDay{static_cast<std::uint8_t>(t / 360000), static_cast<std::uint8_t>(t / 6000 % 60),
                     static_cast<std::uint8_t>(t / 100 % 60), static_cast<std::uint8_t>(t % 100)};
}

std::uint8_t set_system_time(TimeOfDay time)
{
    if (time.hour > 23 || time.minute > 59 || time.second > 59 || time.hundredths > 99) return time_rejected;
    set_time = {true, ((time.hour * 60LL + time.minute) * 60 + time.second) * 100 + time.hundredths,
                host::steady_hundredths()};
    return time_accepted;
}

}  // namespace dos
