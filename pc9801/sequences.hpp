// The PC-9801 console's control bytes and escape sequences, named once:
// the console layer writes them, the engine colours its replies with them,
// and the terminal edge (terminal/output.cpp) gives them their VT
// meaning.  Facts of the machine, no code: they lie at the bottom, beside
// cp932/, where every layer may use them.
#pragma once

#include <cstddef>
#include <string_view>

namespace pc9801 {

// --- Control bytes ---------------------------------------------------------------
inline constexpr char bell = 0x07;             // the console beeps
inline constexpr char carriage_return = 0x0D;  // to the start of the line
inline constexpr char cursor_right = 0x0C;     // one column right
inline constexpr char cursor_home = 0x1E;      // to the top left corner

// --- Escape sequences ------------------------------------------------------------
inline constexpr std::string_view csi = "\x1b[";                   // starts a computed sequence
inline constexpr std::string_view clear_screen = "\x1b[2J";        // clears the screen (and homes the cursor)
inline constexpr std::string_view report_cursor = "\x1b[6n";       // asks for the cursor position report
inline constexpr std::string_view default_attributes = "\x1b[m";   // default colour and attributes; ends every reply
inline constexpr std::string_view twenty_lines = "\x1b[>3h";       // 20-line display
inline constexpr std::string_view twenty_five_lines = "\x1b[>3l";  // 25-line display
inline constexpr std::string_view key_line_shown = "\x1b[>1l";     // function-key line shown
inline constexpr std::string_view key_line_hidden = "\x1b[>1h";    // function-key line hidden
inline constexpr std::string_view cursor_shown = "\x1b[>5l";       // cursor shown
inline constexpr std::string_view cursor_hidden = "\x1b[>5h";      // cursor hidden
inline constexpr std::string_view down_to_bottom = "\x1b[25B";     // cursor down 25 lines
inline constexpr std::string_view up_to_top = "\x1b[25A";          // cursor up 25 lines
inline constexpr std::string_view reverse_line_feed = "\x1bM";     // up one line; scrolls on the top line

// The colours by the digit inside their sequence, ESC "[3" digit "m", which
// is the order of engine::Colour.
inline constexpr std::string_view colours[7] = {
    "\x1b[30m",  // black
    "\x1b[31m",  // red
    "\x1b[32m",  // green
    "\x1b[33m",  // yellow
    "\x1b[34m",  // blue
    "\x1b[35m",  // magenta
    "\x1b[36m",  // cyan
};

// The PC-9801 colour code (bit 0 blue, bit 1 red, bit 2 green) of each of
// those: set_colour's numbers 0 to 6 name colours[by_colour_code[n]].
inline constexpr std::size_t by_colour_code[7] = {0, 4, 1, 5, 2, 6, 3};

// The computed sequences the console knows: CSI, decimal numbers separated
// by ";", and one of these final bytes: the attributes and colours (m), the
// cursor's place (H, f), its moves (A, B, C, D), saved and restored (s, u),
// erasing the screen and the line (J, K), lines inserted and deleted (L, M),
// the cursor report (n).  And three of ESC and one byte: index, next line
// and reverse index (D, E, M).  Every sequence the console layer, the line
// input and the built-in personas write is one of these or above.
inline constexpr std::string_view computed_finals = "mHfABCDsuJKLMn";
inline constexpr std::string_view two_byte_finals = "DEM";

// The bytes of those sequences one at a time: a computed sequence's
// parameter bytes, its final bytes, and the byte after ESC of the three.
constexpr bool is_parameter_byte(char c) { return (c >= '0' && c <= '9') || c == ';'; }
constexpr bool is_one_of(std::string_view set, char c)
{
    for (char x : set)
        if (x == c) return true;
    return false;
}
constexpr bool is_computed_final(char c) { return is_one_of(computed_finals, c); }

// Whether `s`, ESC and what belongs to it, is a sequence the console knows.
constexpr bool is_console_sequence(std::string_view s)
{
    if (s.size() == 2 && s[0] == '\x1b') return is_one_of(two_byte_finals, s[1]);
    if (s.size() < 3 || s[0] != csi[0] || s[1] != csi[1]) return false;
    for (std::size_t i = 2; i + 1 < s.size(); ++i)
        if (!is_parameter_byte(s[i])) return false;
    return is_computed_final(s.back());
}

// --- On a VT terminal ------------------------------------------------------------
// What each control means there, where it differs; every other sequence the
// console knows, and every control byte, passes as it is.
struct VtMeaning {
    std::string_view pc98;
    std::string_view vt;
};
inline constexpr VtMeaning vt_meanings[] = {
    {clear_screen, "\x1b[2J\x1b[H"},  // the PC-9801 also homes the cursor
    {cursor_hidden, "\x1b[?25l"},
    {cursor_shown, "\x1b[?25h"},
    {key_line_hidden, ""},  // no function-key line on a VT
    {key_line_shown, ""},
    {twenty_lines, ""},  // no 20-line display on a VT
    {twenty_five_lines, ""},
    {std::string_view(&cursor_right, 1), "\x1b[C"},
    {std::string_view(&cursor_home, 1), "\x1b[H"},
};

static_assert([] {
    for (std::string_view s : {clear_screen, report_cursor, default_attributes, down_to_bottom, up_to_top,
                               reverse_line_feed, colours[0], colours[1], colours[2], colours[3], colours[4],
                               colours[5], colours[6]})
        if (!is_console_sequence(s)) return false;
    return true;
}());

}  // namespace pc9801
