// The strings of ECMA-48 (OSC, DCS, SOS, PM, APC), as a terminal sends them
// (a colour report, a query's answer) or a text may hold them (a title, the
// clipboard): taken whole and dropped, by the line input and by the
// converted mode's output alike.  A string runs from its ESC and opening
// byte to ST (ESC "\") or BEL; CAN and SUB end it too, and so does an ESC
// that begins no ST, which then begins a sequence of its own; it is over
// after `limit` bytes, its ESC included, so that a stray ESC "]" (Alt-])
// does not take all that follows it.
#pragma once

#include <cstddef>

namespace terminal {

class TerminalString {
public:
    static constexpr std::size_t limit = 4096;

    // Whether the byte after an ESC opens a string.
    static constexpr bool opens(unsigned char c) { return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_'; }

    enum class Step {
        within,           // the byte is the string's
        ended,            // the byte ends it, and is its
        escape_begins,    // the ESC before the byte began no ST: it begins a sequence, and the byte is that one's
        over,             // the string is over: the byte is a byte of its own
    };

    // After ESC and the opening byte.
    void open()
    {
        size_ = 2;
        after_escape_ = false;
    }

    Step take(unsigned char c)
    {
        if (after_escape_) {
            after_escape_ = false;
            return c == '\\' ? Step::ended : Step::escape_begins;
        }
        if (size_ == limit) return Step::over;
        ++size_;
        if (c == 0x07 || c == 0x18 || c == 0x1A) return Step::ended;  // BEL, CAN, SUB
        after_escape_ = c == 0x1B;
        return Step::within;
    }

private:
    std::size_t size_ = 0;
    bool after_escape_ = false;
};

}  // namespace terminal
