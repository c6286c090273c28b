// The console layer's bytes, operation by operation, as a program that
// includes console/console.hpp and links `console` gets them in the raw mode.
// Standard output is a file here: what each operation wrote is read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "console/console.hpp"
#include "dos/standard_streams.hpp"
#include "standard_output_capture.hpp"

namespace {

// Raw mode, chosen before the streams are first used.
const bool raw_mode = [] { return setenv("LC_ALL", "ja_JP.SJIS", 1) == 0; }();

// One row of the table: `what` names the row when it fails, `operation` is run with standard
// output captured, and `bytes` is the whole of what it must write, so an empty string means it
// writes nothing.
struct Case {
    const char* what;
    std::function<void()> operation;
    std::string bytes;
};

TEST(Console, EveryOperationWritesItsBytes)
{
    // setenv gives 0 on success; without the raw mode the expected bytes below would not hold.
    ASSERT_TRUE(raw_mode);
    using namespace console;
    // The cursor calls take the column first but the sequence carries the row first, two digits
    // each: move_cursor(7, 5) gives 05;07. A position past 80 or 25, or below 0, writes nothing,
    // while a line count outside 1 to 99 is written as 01.
    const Case cases[] = {
        {"ring_bell", [] { ring_bell(); }, "\x07"},
        {"clear_screen", [] { clear_screen(); }, "\x1b[2J"},
        {"move_cursor 80 25", [] { move_cursor(80, 25); }, "\x1b[25;80H"},
        {"move_cursor 7 5", [] { move_cursor(7, 5); }, "\x1b[05;07H"},
        {"move_cursor 0 0", [] { move_cursor(0, 0); }, "\x1b[00;00H"},
        {"move_cursor 81 0", [] { move_cursor(81, 0); }, ""},
        {"move_cursor 0 26", [] { move_cursor(0, 26); }, ""},
        {"move_cursor -1 5", [] { move_cursor(-1, 5); }, ""},
        {"move_cursor 5 -1", [] { move_cursor(5, -1); }, ""},
        {"set_colour 0..7", [] { for (int c = 0; c <= 7; ++c) set_colour(c); },
         "\x1b[30m\x1b[34m\x1b[31m\x1b[35m\x1b[32m\x1b[36m\x1b[33m\x1b[m"},
        {"set_colour 8 -1", [] { set_colour(8), set_colour(-1); }, ""},
        {"reset_attributes", [] { reset_attributes(); }, "\x1b[m"},
        {"cursor_home", [] { cursor_home(); }, "\x1e"},
        {"insert_lines 0 -3 100 250", [] { insert_lines(0), insert_lines(-3), insert_lines(100), insert_lines(250); },
         "\x1b[01L\x1b[01L\x1b[01L\x1b[01L"},
        {"insert_lines 99", [] { insert_lines(99); }, "\x1b[99L"},
        {"delete_lines 5", [] { delete_lines(5); }, "\x1b[05M"},
        {"delete_lines 0", [] { delete_lines(0); }, "\x1b[01M"},
        {"move_to_column 0 -2", [] { move_to_column(0), move_to_column(-2); }, "\r\r"},
        {"move_to_column 3", [] { move_to_column(3); }, "\r\x0c\x0c\x0c"},
        {"set_line_mode 20 25 24", [] { set_line_mode(20), set_line_mode(25), set_line_mode(24); }, "\x1b[>3h\x1b[>3l"},
        {"set_function_key_line 1 0 -1", [] { set_function_key_line(1), set_function_key_line(0), set_function_key_line(-1); },
         "\x1b[>1l\x1b[>1h\x1b[>1l"},
        {"show/hide_function_key_line", [] { show_function_key_line(), hide_function_key_line(); }, "\x1b[>1l\x1b[>1h"},
        {"show/hide_cursor", [] { show_cursor(), hide_cursor(); }, "\x1b[>5l\x1b[>5h"},
        {"cursor_on/off", [] { cursor_on(), cursor_off(); }, "\x1b[>5l\x1b[>5h"},
        {"cursor_to_bottom", [] { cursor_to_bottom(); }, "\x1b[25B"},
        {"scroll_down", [] { scroll_down(); }, "\x1b[25A\x1bM"},
        {"set_time 24 0 0", [] { set_time(24, 0, 0); }, "time illegal\r\n"},
        {"set_time 23 59 59", [] { set_time(23, 59, 59); }, ""},
        {"set_time 266 0 0 (the low byte is 10)", [] { set_time(256 + 10, 0, 0); }, ""},
        {"in call order", [] { set_colour(5), move_cursor(1, 2), ring_bell(), dos::write_text("x\n"); },
         "\x1b[36m\x1b[02;01H\x07x\r\n"},
    };
    // The rows share one process and run in order, so the accepted set_time rows leave the clock
    // changed for whatever reads it later.
    for (const Case& c : cases) EXPECT_EQ(tests::written_by(c.operation), c.bytes) << c.what;
}

TEST(Console, AnAcceptedTimeMakesTheClockRunOnFromIt)
{
    tests::written_by([] { console::set_time(0, 0, 0); });
    int hour, minute, second;
    console::get_time(hour, minute, second);
    // Folded into seconds, one comparison covers all three fields: an hour left at 1 would give
    // 3600.
    EXPECT_EQ(hour * 3600 + minute * 60 + second, 0);
    tests::written_by([] { console::set_time(25, 0, 0); });  // rejected: the clock keeps its time
    console::get_time(hour, minute, second);
    // Only the hour is compared, so a second that passes between the calls does no harm.
    EXPECT_EQ(hour, 0);
}

TEST(Console, QueryCursorReadsTheEightByteReport)
{
    // The report arrives as keyboard input: standard input is a pipe here.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // The duplicate keeps the real standard input open while descriptor 0 is the pipe, so that it
    // can be put back at the end.
    int saved = dup(STDIN_FILENO);
    dup2(p[0], STDIN_FILENO);
    // Two reports of eight bytes each, row before column, are queued before the first query. That
    // query must take exactly eight, or the second would start in the wrong place.
    ASSERT_EQ(write(p[1], "\x1b[12;40R\x1b[ 7;-3R", 16), 16);
    int column = -1, row = -1;
    std::string asked = tests::written_by([&] { console::query_cursor(column, row); });
    EXPECT_EQ(asked, "\x1b[6n");
    EXPECT_EQ(column, 40);
    EXPECT_EQ(row, 12);
    // The second report has a blank-padded row and a signed column: " 7" is read as 7 and "-3" as
    // -3.
    tests::written_by([&] { console::query_cursor(column, row); });
    EXPECT_EQ(column, -3);
    EXPECT_EQ(row, 7);
    // Nothing waiting: poll_key gives 0 at once; a waiting byte comes out.
    EXPECT_EQ(console::poll_key(), 0);
    ASSERT_EQ(write(p[1], "k", 1), 1);
    EXPECT_EQ(console::poll_key(), 'k');
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(p[0]);
    close(p[1]);
}

// A console that never answers: query_cursor gives up and gives 0, 0.
TEST(Console, QueryCursorGivesUpOnASilentConsole)
{
    // The write end stays open and unused, so a read finds silence and not the end of input.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    int saved = dup(STDIN_FILENO);
    dup2(p[0], STDIN_FILENO);
    // Starting from -1 shows that the zeros below were stored by the query.
    int column = -1, row = -1;
    auto start = std::chrono::steady_clock::now();
    tests::written_by([&] { console::query_cursor(column, row); });
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    // A loose upper bound on the wait, not the exact time limit.
    EXPECT_LT(waited, std::chrono::seconds(5));
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(p[0]);
    close(p[1]);
}

// What the console layer wrote is out at every end of the process, through a pipe.
TEST(Console, OutputIsWrittenAtEveryEndOfTheProcess)
{
    for (const char* way : {"return", "exit", "terminate"}) {
        // od prints each byte in hex, without offsets, so control bytes can be compared as text.
        // The pipeline's status is od's, so the probe's own exit status is not looked at.
        std::string command = "LC_ALL=ja_JP.SJIS " + std::string(CONSOLE_END_PROBE_PATH) + " " + way + " | od -An -tx1";
        std::string out;
        if (std::FILE* p = popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            pclose(p);
        }
        // The bell, then ESC [ 2 J, once and in call order. If popen fails, `out` stays empty and
        // this fails too.
        EXPECT_EQ(out, " 07 1b 5b 32 4a\n") << way;
    }
}

}  // namespace
