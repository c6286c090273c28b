// The console's buffered line input, as MS-DOS gave it to a program reading
// standard input from the console: keys are edited into a line, and only
// Enter hands the line on.  A double-byte CP932 character is one unit: it is
// inserted, rubbed out and stepped over whole, and takes two columns on the
// screen (a CP932 character's width is its byte count, as on a PC-9801 and
// on CJK terminals).
//
// The editor itself does no I/O: it takes the keyboard's bytes, already
// CP932, one at a time, and adds what the screen must show to an Echo.
// standard_streams.cpp reads the keys and writes the echo.
//
// Keys:
//   printable keys            insert at the cursor
//   Backspace (DEL, Ctrl-H)   delete the character before the cursor
//   Delete (ESC [3~), Ctrl-D  delete the character under it; Ctrl-D on an
//                             empty line is the end of input
//   Left, Right, Ctrl-B/F     one character
//   Home, End, Ctrl-A/E       to the ends
//   Ctrl-U                    erase the line;  Ctrl-K  erase to its end
//   Ctrl-W                    erase the word before the cursor
//   Up, Down, Ctrl-P/N        the lines typed earlier, newest first
//   F1, F3                    the DOS template keys: the next character of
//                             the previous line, and all the rest of it
//   Enter (CR or LF; CR LF is one)  hands the line on
// A key that would make the line longer than line_limit rings the bell and
// is not inserted, as DOS did with its buffer full.  Every other escape
// sequence (function keys, mouse reports, the bracketed-paste markers, Alt
// with a key) is taken whole and dropped; so is every other control byte.
// So is a string a terminal sends (OSC, DCS, SOS, PM, APC: a colour report,
// an answer to a query), whole, as terminal/strings.hpp takes it.
//
// The screen is redrawn from a known column, never from a guess of what
// the terminal did: the cursor goes back to the start of the line (CR, and
// up as many rows as the line has wrapped), forward to the column where the
// input began, the line is written whole and the rest of the screen erased
// (ESC "[J"); then, on a line that fits one row, CR, forward, and the text
// before the cursor are written again, so that the terminal itself puts the
// cursor after it.  A terminal that draws an ambiguous-width character
// (Greek, box drawing, ○) in one column therefore still shows the line as
// it is, with the cursor in its place.  Only a line longer than one row
// relies on the CP932 widths to find its rows.  Typing at the end of a line
// that fits writes just the character.
//
// Sequences the echo uses (all of them also PC-9801 console sequences):
//   CR                  to the start of the row
//   ESC "[" n "C"       forward n columns
//   ESC "[" n "A"       up n rows
//   ESC "[J"            erase from the cursor to the end of the screen
//   BEL                 the line is full
//   LF                  Enter: the next row
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/escape.hpp"
#include "terminal/strings.hpp"

namespace dos {

// What the screen must show, collected for one write.
struct Echo {
    char bytes[4096];
    std::size_t size = 0;

    void add(std::string_view text);
    void add(char c) { add(std::string_view(&c, 1)); }
    // Room for what one key can add, at most.
    bool has_room_for_a_key() const { return size + 1024 <= sizeof bytes; }
    std::string_view text() const { return {bytes, size}; }
    void clear() { size = 0; }
};

class LineEditor {
public:
    // The longest line, in CP932 bytes: what the conversation keeps of one.
    static constexpr std::size_t line_limit = 255;
    static constexpr std::size_t history_size = 32;

    enum class Outcome { editing, line, end_of_input };

    // A new line, its input starting at `start_column` of a terminal
    // `columns` wide.
    void begin(int start_column, int columns);
    // One byte from the keyboard.  On Outcome::line, line() is the line.
    Outcome key(unsigned char byte, Echo& echo);
    // The line drawn again on a fresh row, after `lead` (the text the row
    // began with, the prompt), as after the program was stopped and resumed.
    void draw_again(std::string_view lead, int lead_width, Echo& echo);
    // The terminal is `columns` wide now: the line drawn again for it.  A
    // line of one row stays true whatever the terminal did with it.
    void resize(int columns, Echo& echo);
    std::string_view line() const { return {line_, size_}; }
    // Where the next key goes: a byte offset into line().
    std::size_t cursor() const { return cursor_; }

private:
    Outcome control(unsigned char c, Echo& echo);
    void escape_key(unsigned char final_byte, Echo& echo);
    void insert(const char* bytes, std::size_t n, Echo& echo);
    void erase(std::size_t from, std::size_t to, Echo& echo);
    void move_to(std::size_t position, Echo& echo);
    void recall(int entry, Echo& echo);
    void copy_template(bool all, Echo& echo);
    Outcome enter(Echo& echo);
    struct Place {
        int row;         // counted from the row the input begins on
        int column;
        bool at_margin;  // the last character ended at the right margin
    };
    Place place_of(std::size_t offset) const;
    void redraw(Echo& echo);
    std::size_t previous_character(std::size_t position) const;
    std::size_t next_character(std::size_t position) const;

    char line_[line_limit];
    std::size_t size_ = 0;
    std::size_t cursor_ = 0;
    int start_ = 0;       // the column the input begins at
    int columns_ = 80;
    int cursor_row_ = 0;  // the row the terminal's cursor is on, counted from the input's first

    // Keys in more than one byte.
    enum class Pending : std::uint8_t { none, sequence, ss3, linux_function, mouse, string };
    Pending pending_ = Pending::none;
    terminal::EscapeSequence sequence_;  // a key's sequence, while one is taken
    terminal::TerminalString string_;    // a terminal's string, while one is taken
    char parameters_[16];
    std::size_t parameters_size_ = 0;
    int mouse_bytes_ = 0;
    unsigned char lead_ = 0;  // a double-byte character's first byte, waiting for its second
    bool after_cr_ = false;   // an LF right after a CR ends no second line

    // The lines handed on: the last is the template of F1 and F3; the
    // history keeps those that were not empty, newest last, in a ring.
    struct Entry {
        char text[line_limit];
        std::uint8_t size;
    };
    Entry template_{};
    Entry history_[history_size];
    std::size_t history_count_ = 0;
    std::size_t history_next_ = 0;  // where the next line goes
    int recalled_ = -1;             // the entry shown, 0 the newest; -1 the line being typed
    Entry typed_{};                 // the line being typed, while an entry is shown
};

}  // namespace dos
