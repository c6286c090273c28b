// The console layer in the converted mode (a UTF-8 locale): the PC-9801
// controls are given their VT meaning, and a VT terminal's cursor report,
// one to three digits a field, reaches query_cursor in the PC-9801's form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "console/console.hpp"
#include "standard_output_capture.hpp"

namespace {

// The converted mode, chosen before the streams are first used.
const bool converted_mode = [] { return setenv("LC_ALL", "C.UTF-8", 1) == 0; }();

TEST(ConsoleOnAVtTerminal, TheControlsGetTheirVtMeaning)
{
    ASSERT_TRUE(converted_mode);
    using namespace console;
    struct Case {
        const char* what;
        std::function<void()> operation;
        std::string bytes;
    };
    const Case cases[] = {
        {"clear_screen", [] { clear_screen(); }, "\x1b[2J\x1b[H"},
        {"move_to_column 2", [] { move_to_column(2); }, "\r\x1b[C\x1b[C"},
        {"cursor_home", [] { cursor_home(); }, "\x1b[H"},
        {"hide/show_cursor", [] { hide_cursor(), show_cursor(); }, "\x1b[?25l\x1b[?25h"},
        {"line modes, key line", [] { set_line_mode(20), set_line_mode(25), show_function_key_line(), hide_function_key_line(); }, ""},
        {"move_cursor", [] { move_cursor(7, 5); }, "\x1b[05;07H"},
        {"set_colour, ring_bell, scroll_down", [] { set_colour(5), ring_bell(), scroll_down(); }, "\x1b[36m\x07\x1b[25A\x1bM"},
        {"insert_lines, delete_lines", [] { insert_lines(3), delete_lines(0); }, "\x1b[03L\x1b[01M"},
    };
    for (const Case& c : cases) EXPECT_EQ(tests::written_by(c.operation), c.bytes) << c.what;
}

TEST(ConsoleOnAVtTerminal, TheCursorReportArrivesInThePc98Form)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    int saved = dup(STDIN_FILENO);
    dup2(p[0], STDIN_FILENO);
    const std::string reports = "\x1b[5;7R\x1b[25;80R\x1b[123;456R";
    ASSERT_EQ(write(p[1], reports.data(), reports.size()), static_cast<ssize_t>(reports.size()));
    struct Want {
        int column, row;
    };
    for (Want want : {Want{7, 5}, Want{80, 25}, Want{99, 99}}) {
        int column = -1, row = -1;
        EXPECT_EQ(tests::written_by([&] { console::query_cursor(column, row); }), "\x1b[6n");
        EXPECT_EQ(column, want.column);
        EXPECT_EQ(row, want.row);
    }
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(p[0]);
    close(p[1]);
}

}  // namespace
