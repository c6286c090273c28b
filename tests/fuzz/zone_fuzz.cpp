// Zone files and TZ rules from fuzz input: the reading of any bytes as
// either, at instants from long before the epoch to long after it, and a
// local time that is a time of day.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "host/time_zone.hpp"

namespace {

void check(const host::ZoneTime& time)
{
    const host::CivilTime c = host::civil_time(time);
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour < 0 || c.hour > 23 || c.minute < 0 ||
        c.minute > 59 || c.second < 0 || c.second > 60)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> bytes(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::int64_t instant : {-(std::int64_t{1} << 40), std::int64_t{-1}, std::int64_t{0}, std::int64_t{1798761600},
                                 std::int64_t{1} << 40}) {
        host::ZoneTime time;
        if (host::zone_time_by_file(bytes, instant, time)) check(time);
        if (host::zone_time_by_rule(text, instant, time)) check(time);
    }
    return 0;
}
