#include "dos/keyboard.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "dos/standard_streams.hpp"

namespace dos {

namespace {

// Non-canonical, no-echo input for one read; the terminal's own settings
// come back on every way out of the scope.
class RawKeyboard {
public:
    explicit RawKeyboard(bool wait)
    {
        if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        active_ = true;
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = wait ? 1 : 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    ~RawKeyboard()
    {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    RawKeyboard(const RawKeyboard&) = delete;
    RawKeyboard& operator=(const RawKeyboard&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

// Bytes already read from the keyboard and not yet given out: the rest of
// a rewritten cursor report.
struct KeyQueue {
    std::uint8_t bytes[16];
    int head = 0;
    int size = 0;

    void push(std::uint8_t b)
    {
        if (size < static_cast<int>(sizeof bytes)) bytes[static_cast<std::size_t>(head + size++) % sizeof bytes] = b;
    }
    std::uint8_t pop()
    {
        std::uint8_t b = bytes[head];
        head = (head + 1) % static_cast<int>(sizeof bytes);
        --size;
        return b;
    }
};

KeyQueue queue;

constexpr int wait_forever = -1;
constexpr int report_gap_ms = 100;  // a report's bytes come in one burst

// One byte from standard input, waiting for it at most `timeout_ms`; -1 for none.
int take_byte(int timeout_ms)
{
    RawKeyboard keyboard(timeout_ms == wait_forever);
    if (timeout_ms != wait_forever) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return -1;
    }
    unsigned char b;
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, &b, 1);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 ? b : -1;
    }
}

void push_field(int value)
{
    if (value > 99) value = 99;
    queue.push(static_cast<std::uint8_t>('0' + value / 10));
    queue.push(static_cast<std::uint8_t>('0' + value % 10));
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
        int b = take_byte(report_gap_ms);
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
    queue.push(0x1B);
    if (report) {
        queue.push('[');
        push_field(fields[0]);
        queue.push(';');
        push_field(fields[1]);
        queue.push('R');
        return;
    }
    for (int i = 0; i < count; ++i) queue.push(seen[i]);
}

int next_key(bool wait)
{
    if (queue.size > 0) return queue.pop();
    int b = take_byte(wait ? wait_forever : 0);
    if (b == 0x1B && stream_mode() == Mode::converted) {
        take_escape();
        return queue.pop();
    }
    return b;
}

}  // namespace

std::uint8_t read_key()
{
    flush_output();
    int b = next_key(true);
    return b < 0 ? 0 : static_cast<std::uint8_t>(b);
}

std::uint8_t direct_input()
{
    flush_output();
    int b = next_key(false);
    return b < 0 ? 0 : static_cast<std::uint8_t>(b);
}

}  // namespace dos
