/*
 * Turns an instant into local time by a rule's text or a zone file's bytes, and splits the result
 * into calendar fields. The rule path parses from front to back, places both changes in the
 * instant's year and picks an offset. The file path searches the transitions, passes instants from
 * the last one on to the rule in the footer, then applies leap seconds to whichever result it has.
 * civil_time works on what either path gives, and no state is kept between calls.
 */
#include "host/time_zone.hpp"

#include <cstring>

namespace host {

namespace {

constexpr std::int64_t seconds_per_day = 86400;

// Rounds down for a positive b, where plain division rounds towards zero: floor_div(-1, 86400) is
// -1, so the second before the epoch falls on the day before it.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0); }

bool is_leap_year(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int days_in_month(std::int64_t y, int m)
{
    constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap_year(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, int m, int d)
{
    // Years run from March here, so January and February belong to the year before and a leap day
    // comes last, where it shifts no month.
    y -= m <= 2;
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t year_of_era = y - era * 400;
    // (153 * m + 2) / 5 is the number of days before month m, March being 0: April gives 31, May
    // 61.
    const std::int64_t day_of_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 400 years are 146097 days, and 719468 days lie between 0000-03-01 and the epoch.
    return era * 146097 + day_of_era - 719468;
}

struct CivilDay {
    std::int64_t year;
    int month;
    int day;
};

// The day of the calendar `days` after 1970-01-01.
CivilDay civil_day(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = floor_div(days, 146097);
    const std::int64_t day_of_era = days - era * 146097;
    // Leap days are taken out so that 365 divides evenly. The last term matters only on day
    // 146096, which would otherwise give year 400 of an era that ends at 399.
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int month_index = static_cast<int>((5 * day_of_year + 2) / 153);  // March is 0
    const int day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5) + 1;
    const int month = month_index < 10 ? month_index + 3 : month_index - 9;
    return {year_of_era + era * 400 + (month <= 2), month, day};
}

// --- Rules --------------------------------------------------------------------

// A rule's text, read from the front.
struct RuleText {
    std::string_view rest;

    bool at_end() const { return rest.empty(); }
    // The '\0' at the end matches no digit or sign asked for, so the readers need no end check of
    // their own.
    char peek() const { return rest.empty() ? '\0' : rest.front(); }
    bool take(char c)
    {
        if (peek() != c) return false;
        rest.remove_prefix(1);
        return true;
    }
    bool number(int least, int most, int& value)
    {
        if (!(peek() >= '0' && peek() <= '9')) return false;
        value = 0;
        while (peek() >= '0' && peek() <= '9') {
            value = value * 10 + (rest.front() - '0');
            rest.remove_prefix(1);
            // Checked at each digit, so a long run of digits fails before value can overflow.
            if (value > most) return false;
        }
        return value >= least;
    }
};

// A zone's name: three or more letters, or anything between < and >.
bool take_name(RuleText& text)
{
    std::size_t n = 0;
    if (text.take('<')) {
        while (n < text.rest.size() && text.rest[n] != '>') ++n;
        // Fails on a missing > or an empty name; "<+09>-9" leaves "-9" to be read.
        if (n == text.rest.size() || n == 0) return false;
        text.rest.remove_prefix(n + 1);
        return true;
    }
    while (n < text.rest.size() && ((text.rest[n] | 0x20) >= 'a' && (text.rest[n] | 0x20) <= 'z')) ++n;
    text.rest.remove_prefix(n);
    return n >= 3;
}

// [+-]hh[:mm[:ss]], in seconds.
bool take_duration(RuleText& text, int most_hours, std::int64_t& seconds)
{
    const bool negative = text.take('-');
    if (!negative) text.take('+');
    int h, m = 0, s = 0;
    if (!text.number(0, most_hours, h)) return false;
    if (text.take(':') && (!text.number(0, 59, m) || (text.take(':') && !text.number(0, 59, s)))) return false;
    seconds = (h * 60LL + m) * 60 + s;
    // The sign covers the whole duration: "-3:30" is -12600.
    if (negative) seconds = -seconds;
    return true;
}

// A day of the year: Jn (1 to 365, no 29 February), n (0 to 365), or
// Mm.w.d (day d of week w of month m, week 5 the last), and its time.
struct RuleDay {
    char form = 'M';
    int n = 0, month = 0, week = 0, weekday = 0;
    std::int64_t time = 2 * 3600;
};

bool take_day(RuleText& text, RuleDay& day)
{
    if (text.take('J')) {
        day.form = 'J';
        if (!text.number(1, 365, day.n)) return false;
    } else if (text.take('M')) {
        day.form = 'M';
        if (!text.number(1, 12, day.month) || !text.take('.') || !text.number(1, 5, day.week) ||
            !text.take('.') || !text.number(0, 6, day.weekday))
            return false;
    } else {
        day.form = 'n';
        if (!text.number(0, 365, day.n)) return false;
    }
    // Without a "/", day.time keeps its default of 02:00.
    return !text.take('/') || take_duration(text, 167, day.time);
}

// The moment of `day` in `year`, in local seconds since the epoch.
std::int64_t moment_in(std::int64_t year, const RuleDay& day)
{
    std::int64_t days;
    if (day.form == 'M') {
        const std::int64_t first = days_from_civil(year, day.month, 1);
        // The remainder may be as low as -6; adding 11 (Thursday's 4 and a full week) keeps it
        // positive, with Sunday as 0.
        const int first_weekday = static_cast<int>((first % 7 + 11) % 7);  // 1970-01-01 was a Thursday
        int offset = (day.weekday - first_weekday + 7) % 7 + (day.week - 1) * 7;
        // Week 5 may run past the month, and one week back is then enough. For M10.5.0 in 2025 the
        // 1st is a Wednesday, so the offset is 4 + 28 = 32, which becomes 25: 26 October.
        if (offset >= days_in_month(year, day.month)) offset -= 7;
        days = first + offset;
    } else {
        // J60 is 1 March in every year, so from there on a leap year needs one more day; the n
        // form counts 29 February itself.
        days = days_from_civil(year, 1, 1) + (day.form == 'J' ? day.n - 1 + (day.n >= 60 && is_leap_year(year)) : day.n);
    }
    return days * seconds_per_day + day.time;
}

}  // namespace

bool zone_time_by_rule(std::string_view rule, std::int64_t instant, ZoneTime& out)
{
    RuleText text{rule};
    std::int64_t standard_west, summer_west;
    if (!take_name(text) || !take_duration(text, 24, standard_west)) return false;
    // Rule offsets count westward, so they are subtracted: "JST-9" gives -32400 and a local time 9
    // hours ahead. This stands unless summer time replaces it below.
    out = {instant - standard_west, 0};
    if (text.at_end()) return true;
    if (!take_name(text)) return false;
    // Summer time without an offset of its own is one hour ahead, hence 3600 less to the west.
    summer_west = standard_west - 3600;
    if (!text.at_end() && text.peek() != ',' && !take_duration(text, 24, summer_west)) return false;
    RuleDay start, end;
    if (text.at_end()) {
        start = {'M', 0, 3, 2, 0};
        end = {'M', 0, 11, 1, 0};
    } else if (!text.take(',') || !take_day(text, start) || !text.take(',') || !take_day(text, end) ||
               !text.at_end()) {
        return false;
    }
    const std::int64_t year = civil_day(floor_div(instant, seconds_per_day)).year;
    // Each change is told in the local time in force just before it: the start in standard time,
    // the end in summer time.
    const std::int64_t summer_from = moment_in(year, start) + standard_west;
    const std::int64_t summer_to = moment_in(year, end) + summer_west;
    // When the start comes after the end, summer spans the new year, and the test is for lying
    // outside the gap.
    const bool summer = summer_from < summer_to ? instant >= summer_from && instant < summer_to
                                                : instant < summer_to || instant >= summer_from;
    if (summer) out.local = instant - summer_west;
    return true;
}

// --- Zone files -----------------------------------------------------------------

namespace {

std::uint64_t unsigned_at(const unsigned char* p, std::size_t size)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v = v << 8 | p[i];
    return v;
}

std::int64_t signed_at(const unsigned char* p, std::size_t size)
{
    const std::uint64_t v = unsigned_at(p, size);
    // Four-byte values narrow to 32 bits first so that the sign carries over: FF FF FF FF is -1,
    // not 4294967295.
    return size == 8 ? static_cast<std::int64_t>(v) : static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// A zone file's header: its six counts, in the file's order.
struct Counts {
    std::uint64_t utc_flags, standard_flags, leaps, transitions, types, name_bytes;

    // The counts are 32-bit values, so this sum cannot overflow 64 bits.
    std::uint64_t data_size(std::uint64_t time_size) const
    {
        return transitions * (time_size + 1) + types * 6 + name_bytes + leaps * (time_size + 4) + standard_flags +
               utc_flags;
    }
};

constexpr std::size_t header_size = 44;

bool read_header(std::span<const unsigned char> file, std::size_t at, Counts& counts)
{
    // The header's size is subtracted only once the file is known to hold it, as the unsigned
    // difference would wrap.
    if (file.size() < header_size || file.size() - header_size < at || std::memcmp(&file[at], "TZif", 4) != 0)
        return false;
    std::uint64_t* fields[] = {&counts.utc_flags, &counts.standard_flags, &counts.leaps,
                               &counts.transitions, &counts.types, &counts.name_bytes};
    for (std::size_t i = 0; i < 6; ++i) *fields[i] = unsigned_at(&file[at + 20 + 4 * i], 4);
    // At least one type must exist, since type 0 serves instants before the first transition.
    return counts.types != 0;
}

}  // namespace

bool zone_time_by_file(std::span<const unsigned char> file, std::int64_t instant, ZoneTime& out)
{
    Counts counts;
    if (!read_header(file, 0, counts)) return false;
    std::size_t at = header_size;
    std::size_t time_size = 4;
    const bool second_version = file[4] >= '2';
    if (second_version) {
        // The first block has four-byte times; it is skipped for the second, which repeats the
        // data with eight-byte ones.
        at += counts.data_size(4);
        if (at < header_size || !read_header(file, at, counts)) return false;
        at += header_size;
        time_size = 8;
    }
    const std::uint64_t size = counts.data_size(time_size);
    // The header check keeps `at` within the file, so this cannot wrap, and the tables below all
    // lie inside it.
    if (file.size() - at < size) return false;
    const unsigned char* times = &file[at];
    const unsigned char* type_of = times + counts.transitions * time_size;
    const unsigned char* types = type_of + counts.transitions;
    const unsigned char* leaps = types + counts.types * 6 + counts.name_bytes;
    std::string_view footer;
    if (second_version) {
        const std::size_t end = at + size;
        if (end < file.size() && file[end] == '\n') {
            const char* from = reinterpret_cast<const char*>(&file[end + 1]);
            const void* newline = std::memchr(from, '\n', file.size() - end - 1);
            if (newline) footer = std::string_view(from, static_cast<std::size_t>(static_cast<const char*>(newline) - from));
        }
    }

    const std::uint64_t n = counts.transitions;
    std::uint64_t type = 0;
    // A footer that does not parse leaves this false; the last transition's type then applies and
    // overwrites out.
    bool by_footer = false;
    if (n == 0 || instant < signed_at(times, time_size)) {
        type = 0;
    } else if (instant >= signed_at(times + (n - 1) * time_size, time_size) && !footer.empty() &&
               zone_time_by_rule(footer, instant, out)) {
        by_footer = true;
    } else {
        std::uint64_t low = 0, high = n;  // the last transition at or before the instant
        // Transition low is at or before the instant, and high is n or a later transition; the
        // branch above has ruled out instants before the first.
        while (high - low > 1) {
            const std::uint64_t middle = low + (high - low) / 2;
            (signed_at(times + middle * time_size, time_size) <= instant ? low : high) = middle;
        }
        type = type_of[low];
        // The index is a byte from the file and must be checked before it picks a type.
        if (type >= counts.types) return false;
    }
    // Offsets in a file count eastward, so they are added, unlike a rule's.
    if (!by_footer) out = {instant + signed_at(types + type * 6, 4), 0};

    // Leap seconds: the correction in force, and whether the instant is one.
    const std::size_t leap_size = time_size + 4;
    // Goes from the latest record back and stops at the first not after the instant, as each
    // correction is a running total.
    for (std::uint64_t i = counts.leaps; i-- > 0;) {
        const std::int64_t occurs = signed_at(leaps + i * leap_size, time_size);
        if (occurs > instant) continue;
        const std::int64_t correction = signed_at(leaps + i * leap_size + time_size, 4);
        const std::int64_t before = i == 0 ? 0 : signed_at(leaps + (i - 1) * leap_size + time_size, 4);
        out.local -= correction;
        // With offset 0 and a first correction of 1 at T, both T - 1 and T get local T - 1; this
        // flag tells them apart.
        out.leap_second = occurs == instant && correction > before;
        break;
    }
    return true;
}

CivilTime civil_time(ZoneTime time)
{
    const std::int64_t days = floor_div(time.local, seconds_per_day);
    const int of_day = static_cast<int>(time.local - days * seconds_per_day);
    const CivilDay day = civil_day(days);
    // The leap second is added after the remainder, so 59 becomes 60 without carrying into the
    // minute.
    return {day.year, day.month, day.day, of_day / 3600, of_day / 60 % 60, of_day % 60 + time.leap_second};
}

}  // namespace host
