// The escape sequences of ECMA-48 as the keys a terminal sends and the
// converted mode's output meet them, taken a byte at a time after their
// ESC: ESC and one byte (0x20 to 0x7E), or a CSI: ESC "[", parameters and
// intermediates (0x20 to 0x3F), and a final byte (0x40 to 0x7E).  A
// string's opening byte hands it over to TerminalString (strings.hpp).  Any
// other byte ends the sequence unfinished, and stands on its own.  The line
// input, the converted output and the width of what the programs write all
// read sequences so.
#pragma once

#include "terminal/strings.hpp"

namespace terminal {

class EscapeSequence {
public:
    enum class Step {
        more,     // the byte is the sequence's, and more follow (the "[" of a CSI among them)
        done,     // the byte ends it, and is its
        string,   // the byte opens a string: TerminalString takes it on
        not_one,  // the byte is no part of it: the sequence is dropped, the byte stands alone
    };

    // After the ESC.
    void begin()
    {
        after_escape_ = true;
        csi_ = false;
    }

    Step take(unsigned char c)
    {
        if (after_escape_) {
            after_escape_ = false;
            if (TerminalString::opens(c)) return Step::string;
            if (c == '[') {
                csi_ = true;
                return Step::more;
            }
            return c >= 0x20 && c <= 0x7E ? Step::done : Step::not_one;
        }
        return in_csi(c);
    }

    // A byte after a CSI's "[": a parameter or an intermediate, the final
    // byte, or no part of it.
    static constexpr Step in_csi(unsigned char c)
    {
        if (c >= 0x20 && c <= 0x3F) return Step::more;
        return c >= 0x40 && c <= 0x7E ? Step::done : Step::not_one;
    }

    // Whether it is a CSI: ESC "[".
    bool csi() const { return csi_; }

private:
    bool after_escape_ = false;
    bool csi_ = false;
};

}  // namespace terminal
