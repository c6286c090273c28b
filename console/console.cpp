// The console operations, each a few bytes through the standard output
// stream.  Every sequence the layer writes is named in pc9801/sequences.hpp.
#include "console/console.hpp"

#include <cstdlib>
#include <string_view>

#include "dos/clock.hpp"
#include "dos/keyboard.hpp"
#include "dos/standard_streams.hpp"
#include "pc9801/sequences.hpp"

namespace console {

namespace {

constexpr int report_wait_ms = 2000;  // how long a cursor report may take to arrive, byte by byte

// A number from 0 to 99 as two digits, tens first, one byte each.
void put_two_digits(int n)
{
    dos::put_char(static_cast<char>('0' + n / 10));
    dos::put_char(static_cast<char>('0' + n % 10));
}

void line_command(int count, char command)
{
    if (count < 1 || count > 99) count = 1;
    dos::write_text(pc9801::csi);
    put_two_digits(count);
    dos::put_char(command);
}

}  // namespace

void get_time(int& hour, int& minute, int& second)
{
    dos::TimeOfDay now = dos::get_system_time();
    hour = now.hour;
    minute = now.minute;
    second = now.second;
}

void set_time(int hour, int minute, int second)
{
    dos::TimeOfDay t{static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute),
                     static_cast<std::uint8_t>(second), 0};
    if (dos::set_system_time(t) == dos::time_rejected) dos::write_text("time illegal\n");
}

void ring_bell() { dos::put_char(pc9801::bell); }

void clear_screen() { dos::write_text(pc9801::clear_screen); }

void move_to_column(int count)
{
    dos::put_char(pc9801::carriage_return);
    for (int i = 0; i < count; ++i) dos::put_char(pc9801::cursor_right);
}

void move_cursor(int column, int row)
{
    if (column < 0 || column > 80 || row < 0 || row > 25) return;
    dos::write_text(pc9801::csi);
    put_two_digits(row);
    dos::put_char(';');
    put_two_digits(column);
    dos::put_char('H');
}

void query_cursor(int& column, int& row)
{
    dos::write_text(pc9801::report_cursor);
    // ESC "[" r r ";" c c "R": the row at 2, the column at 5.  A console
    // that does not answer in time leaves the rest of the report zero.
    char report[8] = {};
    for (char& b : report) {
        int key = dos::read_key_within(report_wait_ms);
        if (key < 0) break;
        b = static_cast<char>(key);
    }
    report[4] = '\0';
    report[7] = '\0';
    row = std::atoi(report + 2);  // the C library's reading: blanks skipped, a sign, the digits
    column = std::atoi(report + 5);
}

void set_colour(int colour)
{
    if (colour < 0 || colour > 7) return;
    dos::write_text(colour == 7 ? pc9801::default_attributes : pc9801::colours[pc9801::by_colour_code[colour]]);
}

void reset_attributes() { dos::write_text(pc9801::default_attributes); }

void cursor_home() { dos::put_char(pc9801::cursor_home); }

void set_line_mode(int lines)
{
    if (lines == 20) dos::write_text(pc9801::twenty_lines);
    if (lines == 25) dos::write_text(pc9801::twenty_five_lines);
}

void set_function_key_line(int flag) { dos::write_text(flag != 0 ? pc9801::key_line_shown : pc9801::key_line_hidden); }

void show_function_key_line() { dos::write_text(pc9801::key_line_shown); }

void hide_function_key_line() { dos::write_text(pc9801::key_line_hidden); }

void show_cursor() { dos::write_text(pc9801::cursor_shown); }

void hide_cursor() { dos::write_text(pc9801::cursor_hidden); }

void cursor_on() { dos::write_text(pc9801::cursor_shown); }

void cursor_off() { dos::write_text(pc9801::cursor_hidden); }

void cursor_to_bottom() { dos::write_text(pc9801::down_to_bottom); }

void scroll_down()
{
    dos::write_text(pc9801::up_to_top);
    dos::write_text(pc9801::reverse_line_feed);
}

void insert_lines(int count) { line_command(count, 'L'); }

void delete_lines(int count) { line_command(count, 'M'); }

int poll_key() { return dos::direct_input(); }

}  // namespace console
