// The converted mode's output: the engine's CP932 stream made fit for a
// VT-compatible terminal that speaks another codeset.
//
// The PC-9801 controls keep their meaning, as pc9801/sequences.hpp gives
// it on a VT (the clear also homes the cursor, 0x0C is ESC "[C", 0x1E is
// ESC "[H", the cursor's visibility is ESC "[?25l" / "[?25h", and the
// function-key line and the line modes, which a VT lacks, are dropped).
// The other sequences the console knows pass unchanged; with no_colour the
// colour sequences ESC "[3Nm" and the reset ESC "[m" are dropped.  Every
// other escape sequence is dropped whole, so that a persona file shared by
// someone, or a line echoed, cannot reach the terminal's other powers (its
// clipboard, its title, its queries): ESC and what belongs to it, and a
// string (OSC, DCS, SOS, PM, APC) as terminal/strings.hpp takes it.
// Control bytes pass.  Text
// becomes UTF-8 through the CP932 table the build carries (cp932.hpp), one
// look a character.  Bytes that are not CP932 become U+FFFD.  A character
// or a sequence cut between two calls converts whole, with the second; one
// cut by the end of the output is dropped.
//
// For a terminal of another codeset, a Recoder then recodes the UTF-8 with
// the host's converter (the C library's iconv), which keeps its state across calls: a stateful
// codeset (ISO-2022-JP) shifts only where the text changes its set, and one
// with a byte-order mark (UTF-16, UTF-32) gets one mark.  A character the
// codeset lacks becomes its "?".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.hpp"
#include "messages/messages.hpp"
#include "terminal/settings.hpp"
#include "terminal/escape.hpp"
#include "terminal/strings.hpp"

namespace terminal {

class OutputConverter {
public:
    OutputConverter() = default;
    OutputConverter(const OutputConverter&) = delete;
    OutputConverter& operator=(const OutputConverter&) = delete;

    // The room `out` needs for converting `size` bytes: a byte can become
    // three, and a sequence held from the call before comes too.
    static constexpr std::size_t room_for(std::size_t size) { return 4 * size + 64; }
    // How many bytes surely convert into `room`: the other way round.
    static constexpr std::size_t takes_for(std::size_t room) { return room < 64 ? 0 : (room - 64) / 4; }

    void open(const TerminalSettings& settings);
    // The UTF-8 of `cp932` at `out`, which has room_for(cp932.size()): how
    // many bytes.  A lead byte or a sequence cut at the end waits.
    std::size_t convert(std::string_view cp932, char* out);
    // What waits, as it stands, at `out` with room_for(0): the end.
    std::size_t finish(char* out);

private:
    void convert_bytes(const unsigned char* p, std::size_t n);
    std::size_t resume(const unsigned char* p, std::size_t i, std::size_t n);
    static std::size_t whole_sequence(const unsigned char* p, std::size_t n, char* out, bool& known);
    bool pending() const { return sequence_size_ > 0 || in_string_; }
    void control(unsigned char c);
    void begin_sequence();
    void string_byte(unsigned char c);
    void sequence_done();
    std::string_view vt_form(std::string_view s, bool known) const;
    std::string_view vt_form(std::string_view s) const;
    void put(const char* bytes, std::size_t size);

    bool no_colour_ = false;

    // An escape sequence being collected; one longer than the room is
    // dropped when it ends.
    char sequence_[32];
    std::size_t sequence_size_ = 0;
    bool sequence_overflowed_ = false;
    EscapeSequence escape_;

    // A string sequence being dropped.
    bool in_string_ = false;
    TerminalString string_;

    // A lead byte whose trail is still to come, or 0.
    unsigned char lead_ = 0;

    char* out_ = nullptr;  // where the call under way writes
};

// UTF-8, whole characters only, recoded for a terminal of another codeset.
class Recoder {
public:
    Recoder() = default;
    Recoder(const Recoder&) = delete;
    Recoder& operator=(const Recoder&) = delete;
    ~Recoder();

    // False when the host cannot convert to the codeset.
    bool open(const char* codeset);
    // As much of `utf8` as fits in `room` bytes at `out`: how many bytes
    // were made; `utf8` is left with what did not fit.
    std::size_t recode(std::string_view& utf8, char* out, std::size_t room);
    // The stateful codeset back in its first state, at `out` (16 bytes): the end.
    std::size_t end(char* out);

private:
    host::Recoding* recoding_ = nullptr;
};

}  // namespace terminal

namespace terminal {

// A message of the program's own (UTF-8) in the terminal's codeset, as the
// environment gives it: CP932 in the raw mode, the converted mode's
// codeset otherwise.  A character the codeset lacks is a '?'; where no
// converter is to be had, the UTF-8 as it is.
// Made at `out`, cut at `room` bytes (four times the text's size is room
// for any codeset): how many bytes.
std::size_t message_for_terminal(std::string_view utf8, char* out, std::size_t room);

// The catalogue of the language the environment asks messages in
// (messages/messages.hpp), or null for English; read once.
const messages::Catalogue* message_language();

// A system error's text (an errno) in that language.
const char* error_text(int error);

// A message of the program's own (UTF-8, at most 4 KB) on standard error:
// in the terminal's codeset, or to a console the host writes itself.
void write_message(std::string_view utf8);

}  // namespace terminal
