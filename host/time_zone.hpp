// The local time of an instant, from a time zone's own description: a zone
// file (the TZif format of RFC 8536, as /etc/localtime and the files under
// /usr/share/zoneinfo are) or a rule such as "JST-9" or
// "EST5EDT,M3.2.0,M11.1.0" (the form of POSIX's TZ, with RFC 8536's wider
// hours).  Pure functions of the bytes given: no allocation, no stream, no
// file opened; the host reads the file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace host {

// An instant as the zone tells it: its seconds since the epoch counted in
// local time, and 1 during an inserted leap second (shown as second 60).
struct ZoneTime {
    std::int64_t local = 0;
    int leap_second = 0;
};

// Under the zone file `file`; false when it is not a zone file.
bool zone_time_by_file(std::span<const unsigned char> file, std::int64_t instant, ZoneTime& out);

// Under the rule `rule`; false when it is not a rule.  A rule with a summer
// time but no dates for it takes the dates M3.2.0 and M11.1.0.
bool zone_time_by_rule(std::string_view rule, std::int64_t instant, ZoneTime& out);

struct CivilTime {
    std::int64_t year;
    int month;  // 1 to 12
    int day;    // 1 to 31
    int hour;
    int minute;
    int second;  // 60 in a leap second
};

CivilTime civil_time(ZoneTime time);

}  // namespace host
