// The DOS clock services in-process: function 2Dh checks a time as DOS
// does, and the clock runs on from a time it accepted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "dos/clock.hpp"

namespace {

TEST(Clock, FunctionTwoDhChecksAsDosDoesAndTheClockRunsOnFromIt)
{
    const dos::TimeOfDay bad[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 100}, {255, 255, 255, 255}};
    for (dos::TimeOfDay t : bad) EXPECT_EQ(dos::set_system_time(t), dos::time_rejected);
    ASSERT_EQ(dos::set_system_time({23, 59, 59, 0}), dos::time_accepted);
    dos::TimeOfDay now = dos::get_system_time();
    // At most a moment later: 23:59:59, or just past midnight.
    bool same_second = now.hour == 23 && now.minute == 59 && now.second == 59;
    bool next_day = now.hour == 0 && now.minute == 0 && now.second == 0;
    EXPECT_TRUE(same_second || next_day) << int(now.hour) << ":" << int(now.minute) << ":" << int(now.second);
    ASSERT_EQ(dos::set_system_time({0, 0, 0, 0}), dos::time_accepted);
    now = dos::get_system_time();
    EXPECT_EQ(now.hour, 0);
    EXPECT_EQ(now.minute, 0);
    EXPECT_EQ(now.second, 0);
}

// A time set runs on from itself, whatever the zone's offset does
// meanwhile: a change to summer time does not move it by an hour.
TEST(Clock, ATimeSetIsNotMovedByAChangeOfTheZonesOffset)
{
    setenv("TZ", "UTC0", 1);
    tzset();
    ASSERT_EQ(dos::set_system_time({12, 0, 0, 0}), dos::time_accepted);
    setenv("TZ", "XST-5", 1);  // five hours on, as a change of offset would move local time
    tzset();
    const dos::TimeOfDay now = dos::get_system_time();
    EXPECT_EQ(now.hour, 12);
    EXPECT_EQ(now.minute, 0);
    EXPECT_LE(now.second, 1);
}

}  // namespace
