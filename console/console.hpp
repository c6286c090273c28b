// The PC-9801 console layer: the clock, the bell, the screen and the cursor,
// the colours, the display modes and the keyboard, shared by both programs.
//
// Every operation writes through the one standard output stream, in call
// order with everything else the program writes: a constant sequence as one
// whole text, single control bytes and computed digits one byte at a time.
// On a terminal each write has reached it when the operation returns;
// through a pipe or into a file it is written before the program waits for
// input and at every end of the process but a signal: a return from main,
// exit, dos::terminate_process.  Mixed with C stdio (printf), the order of
// the two is not kept.  The layer keeps no state; cursor, colour and modes
// live in the console.
//
// Coordinates are given column first, row second.
#pragma once

namespace console {

// --- Clock, bell and screen clear -----------------------------------------

// The time of day (function 2Ch); writes nothing.
void get_time(int& hour, int& minute, int& second);
// Sets the time of day with hundredths 0 (function 2Dh), the low eight bits
// of each argument; a time the system rejects writes "time illegal" and a
// line end, and the clock keeps its old value.
void set_time(int hour, int minute, int second);
// BEL, 0x07: the console beeps.
void ring_bell();
// ESC "[2J": clears the screen.
void clear_screen();

// --- Screen and cursor ------------------------------------------------------

// CR, then `count` times 0x0C: to the start of the line, then right.
void move_to_column(int count);
// ESC "[" row ";" column "H", two digits each; column 0-80, row 0-25, else nothing.
void move_cursor(int column, int row);
// Asks the console (ESC "[6n") and reads its 8-byte report from the
// keyboard.  A console that sends nothing for two seconds gives column 0 and
// row 0, a place no screen has (both count from 1).
void query_cursor(int& column, int& row);
// PC-9801 colour code (bit 0 blue, bit 1 red, bit 2 green); 7 is the default
// attributes; anything outside 0-7 writes nothing.
void set_colour(int colour);
void reset_attributes();
// 0x1E: cursor to the top left corner.
void cursor_home();
// 20 or 25 lines; any other number writes nothing.
void set_line_mode(int lines);
// Shown for a flag other than 0, hidden for 0.
void set_function_key_line(int flag);
void show_function_key_line();
void hide_function_key_line();
void show_cursor();
void hide_cursor();
void cursor_on();
void cursor_off();
// Down 25 lines, stopping at the bottom line.
void cursor_to_bottom();
// Up to the top line, then a reverse line feed: the screen scrolls down one line.
void scroll_down();
// Blank lines inserted, or lines deleted, at the cursor line; a count outside 1-99 is 1.
void insert_lines(int count);
void delete_lines(int count);

// --- Keyboard ---------------------------------------------------------------

// The waiting key's character code, taken without echo, or 0 at once (function 06h).
int poll_key();

}  // namespace console
