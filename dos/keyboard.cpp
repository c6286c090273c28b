// The keyboard services of keyboard.hpp: key bytes from the host, made
// CP932 in the converted mode.
#include "dos/keyboard.hpp"

#include "dos/standard_streams.hpp"
#include "host/host.hpp"
#include "terminal/input.hpp"
#include "terminal/settings.hpp"

namespace dos {

namespace {

constexpr int sequence_gap_ms = 100;  // a report's or a character's bytes come in one burst

// The keyboard's own state: bytes already read and not yet given out (the
// rest of a character or of a rewritten cursor report), and the converted
// mode's decoder.
struct Keyboard {
    std::uint8_t queue[16];
    int head = 0;
    int size = 0;
    terminal::InputConverter converter;
    bool converter_open = false;

    void push(std::uint8_t b)
    {
        if (size < static_cast<int>(sizeof queue)) queue[static_cast<std::size_t>(head + size++) % sizeof queue] = b;
    }
    std::uint8_t pop()
    {
        std::uint8_t b = queue[head];
        head = (head + 1) % static_cast<int>(sizeof queue);
        --size;
        return b;
    }
};

Keyboard& keyboard()
{
    static Keyboard k;
    return k;
}

void push_field(int value)
{
    if (value > 99) value = 99;
    keyboard().push(static_cast<std::uint8_t>('0' + value / 10));
    keyboard().push(static_cast<std::uint8_t>('0' + value % 10));
}

// After an ESC from a VT terminal: a cursor report is queued in the
// PC-9801's form; anything else is queued as it came.
void take_escape()
{
    std::uint8_t seen[12];
    int count = 0;
    int fields[2] = {0, 0};
    int digits[2] = {0, 0};
    int field = 0;
    bool report = false;
    for (;;) {
        int b = host::read_key_byte(sequence_gap_ms);
        if (b < 0) break;
        seen[count++] = static_cast<std::uint8_t>(b);
        if (count == 1) {
            if (b != '[') break;
        } else if (b >= '0' && b <= '9' && digits[field] < 3) {
            fields[field] = fields[field] * 10 + (b - '0');
            ++digits[field];
        } else if (b == ';' && field == 0 && digits[0] > 0) {
            field = 1;
        } else {
            report = b == 'R' && field == 1 && digits[1] > 0;
            break;
        }
        if (count == static_cast<int>(sizeof seen)) break;
    }
    Keyboard& k = keyboard();
    k.push(0x1B);
    if (report) {
        k.push('[');
        push_field(fields[0]);
        k.push(';');
        push_field(fields[1]);
        k.push('R');
        return;
    }
    for (int i = 0; i < count; ++i) k.push(seen[i]);
}

// A character in the terminal's codeset, from its first byte: its CP932
// bytes queued, "?" for what CP932 lacks or a sequence that stops short.
void take_character(int first)
{
    Keyboard& k = keyboard();
    if (!k.converter_open) {
        k.converter.open_or_utf8(stream_settings());
        k.converter_open = true;
    }
    char cp932[8];
    char in = static_cast<char>(first);
    std::size_t made = k.converter.convert({&in, 1}, cp932, sizeof cp932);
    for (int more = 0; made == 0 && more < 6; ++more) {
        int b = host::read_key_byte(sequence_gap_ms);
        if (b < 0) break;
        in = static_cast<char>(b);
        made = k.converter.convert({&in, 1}, cp932, sizeof cp932);
    }
    if (made == 0) made = k.converter.finish(cp932, sizeof cp932);
    for (std::size_t i = 0; i < made; ++i) k.push(static_cast<std::uint8_t>(cp932[i]));
}

int next_key(int timeout_ms)
{
    Keyboard& k = keyboard();
    if (k.size > 0) return k.pop();
    int b = host::read_key_byte(timeout_ms);
    if (b < 0 || stream_mode() == terminal::Mode::raw) return b;
    if (b == 0x1B)
        take_escape();
    else if (b >= 0x80)
        take_character(b);
    else
        return b;
    return k.size > 0 ? k.pop() : -1;
}

}  // namespace

int read_key_within(int timeout_ms)
{
    flush_output();
    return next_key(timeout_ms);
}

std::uint8_t direct_input()
{
    flush_output();
    int b = next_key(0);
    return b < 0 ? 0 : static_cast<std::uint8_t>(b);
}

}  // namespace dos
