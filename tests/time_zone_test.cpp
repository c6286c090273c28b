// The program's own reading of time zones, held to the C library's: for
// every zone file this machine has (those counting leap seconds too) and for
// a table of rules, the local date and time of many instants, and of every
// instant where a zone's offset changes, a second before and a second after.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/time_zone.hpp"

namespace {

constexpr const char* zone_folder = "/usr/share/zoneinfo";

// The C library's local time of `t` under the zone TZ names now.
host::CivilTime libc_time(std::int64_t t)
{
    const std::time_t when = static_cast<std::time_t>(t);
    std::tm local{};
    localtime_r(&when, &local);
    return {local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

long libc_offset(std::int64_t t)
{
    const std::time_t when = static_cast<std::time_t>(t);
    std::tm local{};
    localtime_r(&when, &local);
    return local.tm_gmtoff;
}

std::string told(const host::CivilTime& c)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(c.year), c.month,
                  c.day, c.hour, c.minute, c.second);
    return text;
}

// `grid`, and where the C library's offset changes between two of its
// instants, the instant of the change with the seconds on each side.
std::vector<std::int64_t> with_changes(const std::vector<std::int64_t>& grid)
{
    std::vector<std::int64_t> all = grid;
    for (std::size_t i = 1; i < grid.size(); ++i) {
        std::int64_t low = grid[i - 1], high = grid[i];
        if (high <= low || libc_offset(low) == libc_offset(high)) continue;
        while (high - low > 1) {
            const std::int64_t middle = low + (high - low) / 2;
            (libc_offset(middle) == libc_offset(low) ? low : high) = middle;
        }
        all.insert(all.end(), {high - 1, high, high + 1});
    }
    return all;
}

// How many of `instants` the zone `ours` reads tells otherwise than the C
// library under TZ; the first few are reported.
template <typename Reading>
int count_differences(const std::string& zone, const std::vector<std::int64_t>& instants, Reading ours)
{
    int differences = 0;
    for (std::int64_t t : instants) {
        host::ZoneTime time;
        if (!ours(t, time)) {
            ADD_FAILURE() << zone << " is refused";
            return 1;
        }
        const std::string want = told(libc_time(t)), got = told(host::civil_time(time));
        if (want != got && ++differences <= 5) ADD_FAILURE() << zone << " at " << t << ": " << got << ", not " << want;
    }
    return differences;
}

void set_tz(const std::string& value)
{
    setenv("TZ", value.c_str(), 1);
    tzset();
}

TEST(TimeZone, EveryZoneFileTellsTheCLibrarysLocalTime)
{
    if (!std::filesystem::is_directory(zone_folder)) GTEST_SKIP() << "no zone files here (the tzdata package)";
    // Every 17 days and 7 hours from 1960 to 2040, and a few instants beyond.
    std::vector<std::int64_t> grid = {-2147483648LL, -1000000000LL, 2147483647LL, 2147483648LL, 4102444800LL,
                                      4133980799LL, 13569465600LL};
    for (std::int64_t t = -315619200; t < 2208988800; t += 17 * 86400 + 7 * 3600) grid.push_back(t);
    int files = 0, failures = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(zone_folder)) {
        const std::string relative = std::filesystem::relative(entry.path(), zone_folder).string();
        // posix/ holds the same files again; right/, zones counting leap seconds.
        if (!entry.is_regular_file() || relative.starts_with("posix/")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.size() < 4 || std::string(bytes.begin(), bytes.begin() + 4) != "TZif") continue;
        ++files;
        set_tz(":" + entry.path().string());
        failures += count_differences(relative, with_changes(grid),
                                      [&](std::int64_t t, host::ZoneTime& time) { return host::zone_time_by_file(bytes, t, time); });
    }
    unsetenv("TZ");
    tzset();
    EXPECT_GT(files, 300);
    EXPECT_EQ(failures, 0);
}

TEST(TimeZone, RulesTellTheCLibrarysLocalTime)
{
    // None of these names a zone file, so the C library reads each as a rule.
    const char* rules[] = {
        "JST-9",
        "XST3",
        "<+0545>-5:45",
        "<-0330>3:30",
        "ABC+12:34:56",
        "EST5EDT4,M3.2.0/2,M11.1.0/2",
        "CET-1CEST,M3.5.0,M10.5.0/3",
        "ACST-9:30ACDT,M10.1.0,M4.1.0/3",  // summer over the turn of the year
        "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",  // times before midnight
        "IST-2IDT,M3.4.4/26,M10.5.0",        // and after it
        "XXX3YYY,J60/0,J300/0",               // days counting no 29 February
        "XXX3YYY,59/0,300/0",                 // and counting it
        "XXX-1YYY-3,M1.1.0/0,M12.5.6/23:59:59",
        "<+00>0<+02>-2,0/0,J365/25",           // summer all year
    };
    std::vector<std::int64_t> instants;
    for (std::int64_t t = 946684800; t < 2208988800; t += 3 * 86400 + 5 * 3600 + 7) instants.push_back(t);
    int failures = 0;
    for (const char* rule : rules) {
        set_tz(rule);
        failures += count_differences(rule, with_changes(instants),
                                      [&](std::int64_t t, host::ZoneTime& time) { return host::zone_time_by_rule(rule, t, time); });
    }
    EXPECT_EQ(failures, 0);
    unsetenv("TZ");
    tzset();
}

TEST(TimeZone, WhatIsNotARuleOrAZoneFileIsRefused)
{
    host::ZoneTime time;
    for (const char* text : {"", "UTC", "JS-9", "JST", "JST-", "JST-25", "JST-9JDT,M3.2.0", "JST-9JDT,M13.1.0,M11.1.0",
                             "JST-9JDT,M3.6.0,M11.1.0", "JST-9JDT,J0,J300", "JST-9JDT,M3.2.0/168,M11.1.0", "<>-9",
                             "<JST-9", "JST-9:60", "JST-9 "})
        EXPECT_FALSE(host::zone_time_by_rule(text, 0, time)) << '"' << text << '"';

    // A zone file cut anywhere, and one whose counts run past its end.
    std::ifstream in(std::string(zone_folder) + "/America/New_York", std::ios::binary);
    std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
    if (file.empty()) GTEST_SKIP() << "no zone files here (the tzdata package)";
    for (std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{43}, std::size_t{44}, file.size() / 2})
        EXPECT_FALSE(host::zone_time_by_file({file.data(), size}, 0, time)) << size << " bytes";
    for (std::size_t field = 0; field < 6; ++field) {
        std::vector<unsigned char> huge = file;
        for (std::size_t i = 0; i < 4; ++i) huge[20 + 4 * field + i] = 0xFF;
        EXPECT_FALSE(host::zone_time_by_file(huge, 0, time)) << "count " << field;
    }
}

// A zone counting leap seconds: at an inserted one the time shows second 60,
// and after it the clock has fallen behind the count by one more.
TEST(TimeZone, AZoneCountingLeapSecondsShowsSecondSixty)
{
    std::ifstream in(std::string(zone_folder) + "/right/UTC", std::ios::binary);
    const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
    if (file.empty()) GTEST_SKIP() << "no zone files counting leap seconds here (the tzdata package)";
    // 2016-12-31 23:59:60, the 27th leap second: 1483228800 + 26 in this count.
    const std::int64_t leap = 1483228800 + 26;
    const char* want[] = {"2016-12-31 23:59:59", "2016-12-31 23:59:60", "2017-01-01 00:00:00"};
    for (int i = 0; i < 3; ++i) {
        host::ZoneTime time;
        ASSERT_TRUE(host::zone_time_by_file(file, leap - 1 + i, time));
        EXPECT_EQ(told(host::civil_time(time)), want[i]);
    }
}

}  // namespace
