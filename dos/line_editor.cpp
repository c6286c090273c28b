// The console's line input of line_editor.hpp: keys in, the line and its
// echo out.  Start at LineEditor::key.
#include "dos/line_editor.hpp"

#include <algorithm>
#include <cstring>

#include "cp932/cp932.hpp"

namespace dos {

namespace {

constexpr char bell = 0x07;
constexpr unsigned char esc = 0x1B;
constexpr std::string_view erase_below = "\x1b[J";  // erase to the end of the screen

constexpr unsigned char control_key(char c) { return static_cast<unsigned char>(c - '@'); }

// ESC "[" n letter, for n above 0.
void cursor_command(Echo& echo, int n, char letter)
{
    if (n <= 0) return;
    char text[16];
    std::size_t size = 0;
    text[size++] = static_cast<char>(esc);
    text[size++] = '[';
    char digits[8];
    std::size_t count = 0;
    for (; n > 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
    while (count > 0) text[size++] = digits[--count];
    text[size++] = letter;
    echo.add({text, size});
}

void forward(Echo& echo, int columns) { cursor_command(echo, columns, 'C'); }
void up(Echo& echo, int rows) { cursor_command(echo, rows, 'A'); }

bool is_single_byte_character(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF); }

// A blank in a line: space, tab or the ideographic space.
bool blank_at(std::string_view line, std::size_t at)
{
    if (line[at] == ' ' || line[at] == '\t') return true;
    return at + 1 < line.size() && line[at] == '\x81' && line[at + 1] == '\x40';
}

}  // namespace

void Echo::add(std::string_view text)
{
    std::size_t n = std::min(text.size(), sizeof bytes - size);
    std::memcpy(bytes + size, text.data(), n);
    size += n;
}

void LineEditor::begin(int start_column, int columns)
{
    columns_ = columns > 0 ? columns : 80;
    start_ = start_column % columns_;
    size_ = cursor_ = 0;
    cursor_row_ = 0;
    recalled_ = -1;
}

LineEditor::Outcome LineEditor::key(unsigned char c, Echo& echo)
{
    const bool after_cr = after_cr_;
    after_cr_ = false;

    switch (pending_) {
    case Pending::none: break;
    case Pending::sequence:
        switch (sequence_.take(c)) {
        case terminal::EscapeSequence::Step::string:
            pending_ = Pending::string;
            string_.open();
            return Outcome::editing;
        case terminal::EscapeSequence::Step::more:  // a CSI's "[", parameters and intermediates
            if (c == '[') parameters_size_ = 0;
            else if (parameters_size_ < sizeof parameters_) parameters_[parameters_size_++] = static_cast<char>(c);
            return Outcome::editing;
        case terminal::EscapeSequence::Step::done:
            pending_ = Pending::none;
            if (!sequence_.csi()) {
                if (c == 'O') pending_ = Pending::ss3;
                return Outcome::editing;  // else Alt and a key
            }
            if (c == 'M' && parameters_size_ == 0) {  // a mouse report: three bytes follow
                pending_ = Pending::mouse;
                mouse_bytes_ = 3;
            } else if (c == '[' && parameters_size_ == 0) {  // the Linux console's F1 to F5
                pending_ = Pending::linux_function;
            } else {
                escape_key(c, echo);
            }
            return Outcome::editing;
        case terminal::EscapeSequence::Step::not_one:
            pending_ = Pending::none;
            break;  // not a sequence after all: dropped, the byte is a key of its own (an ESC begins another)
        }
        break;
    case Pending::ss3:
        pending_ = Pending::none;
        if (c >= 0x40 && c <= 0x7E) {
            parameters_size_ = 0;
            escape_key(c == 'P' ? 'p' : c == 'R' ? 'r' : c, echo);  // F1, F3
            return Outcome::editing;
        }
        break;
    case Pending::linux_function:
        pending_ = Pending::none;
        parameters_size_ = 0;
        if (c == 'A') escape_key('p', echo);
        if (c == 'C') escape_key('r', echo);
        return Outcome::editing;
    case Pending::mouse:
        if (--mouse_bytes_ == 0) pending_ = Pending::none;
        return Outcome::editing;
    case Pending::string:
        switch (string_.take(c)) {
        case terminal::TerminalString::Step::within: return Outcome::editing;
        case terminal::TerminalString::Step::ended: pending_ = Pending::none; return Outcome::editing;
        case terminal::TerminalString::Step::escape_begins:
            pending_ = Pending::sequence;
            sequence_.begin();
            return key(c, echo);
        case terminal::TerminalString::Step::over: pending_ = Pending::none; break;  // a key of its own
        }
        break;
    }

    if (lead_ != 0) {
        const char pair[2] = {static_cast<char>(lead_), static_cast<char>(c)};
        lead_ = 0;
        if (cp932::is_trail(c)) {
            insert(pair, 2, echo);
            return Outcome::editing;
        }
        // A first byte without its second is dropped; this byte stands alone.
    }
    if (c == esc) {
        pending_ = Pending::sequence;
        sequence_.begin();
        return Outcome::editing;
    }
    if (c == '\n' && after_cr) return Outcome::editing;
    if (c < 0x20 || c == 0x7F) return control(c, echo);
    if (cp932::is_lead(c)) {
        lead_ = c;
        return Outcome::editing;
    }
    if (is_single_byte_character(c)) {
        const char one = static_cast<char>(c);
        insert(&one, 1, echo);
    }
    return Outcome::editing;
}

LineEditor::Outcome LineEditor::control(unsigned char c, Echo& echo)
{
    switch (c) {
    case '\r':
        after_cr_ = true;
        return enter(echo);
    case '\n': return enter(echo);
    case 0x7F:
    case control_key('H'):
        if (cursor_ > 0) erase(previous_character(cursor_), cursor_, echo);
        break;
    case control_key('D'):
        if (size_ == 0) return Outcome::end_of_input;
        if (cursor_ < size_) erase(cursor_, next_character(cursor_), echo);
        break;
    case control_key('A'): move_to(0, echo); break;
    case control_key('E'): move_to(size_, echo); break;
    case control_key('B'):
        if (cursor_ > 0) move_to(previous_character(cursor_), echo);
        break;
    case control_key('F'):
        if (cursor_ < size_) move_to(next_character(cursor_), echo);
        break;
    case control_key('U'): erase(0, size_, echo); break;
    case control_key('K'): erase(cursor_, size_, echo); break;
    case control_key('W'): {
        const std::string_view text = line();
        std::size_t from = cursor_;
        while (from > 0 && blank_at(text, previous_character(from))) from = previous_character(from);
        while (from > 0 && !blank_at(text, previous_character(from))) from = previous_character(from);
        erase(from, cursor_, echo);
        break;
    }
    case control_key('P'): recall(recalled_ + 1, echo); break;
    case control_key('N'): recall(recalled_ - 1, echo); break;
    default: break;  // Ctrl-C, Ctrl-Z and Ctrl-\ are the terminal's signals
    }
    return Outcome::editing;
}

// The last byte of a sequence; 'p' and 'r' stand for F1 and F3.
void LineEditor::escape_key(unsigned char final_byte, Echo& echo)
{
    const std::string_view parameters(parameters_, parameters_size_);
    switch (final_byte) {
    case 'A': recall(recalled_ + 1, echo); break;
    case 'B': recall(recalled_ - 1, echo); break;
    case 'C':
        if (cursor_ < size_) move_to(next_character(cursor_), echo);
        break;
    case 'D':
        if (cursor_ > 0) move_to(previous_character(cursor_), echo);
        break;
    case 'H': move_to(0, echo); break;
    case 'F': move_to(size_, echo); break;
    case 'p': copy_template(false, echo); break;
    case 'r': copy_template(true, echo); break;
    case '~':
        if (parameters == "1" || parameters == "7") move_to(0, echo);
        if (parameters == "4" || parameters == "8") move_to(size_, echo);
        if (parameters == "3" && cursor_ < size_) erase(cursor_, next_character(cursor_), echo);
        if (parameters == "11") copy_template(false, echo);
        if (parameters == "13") copy_template(true, echo);
        break;  // 200 and 201, the paste markers, and the rest: nothing
    default: break;
    }
}

std::size_t LineEditor::previous_character(std::size_t position) const
{
    std::size_t at = 0;
    for (std::size_t next; (next = next_character(at)) < position;) at = next;
    return at;
}

std::size_t LineEditor::next_character(std::size_t position) const
{
    return position + cp932::character_at({line_, size_}, position).size;
}

void LineEditor::insert(const char* bytes, std::size_t n, Echo& echo)
{
    if (size_ + n > line_limit) {
        echo.add(bell);
        return;
    }
    const bool at_end = cursor_ == size_;
    std::memmove(line_ + cursor_ + n, line_ + cursor_, size_ - cursor_);
    std::memcpy(line_ + cursor_, bytes, n);
    size_ += n;
    cursor_ += n;
    if (at_end && cursor_row_ == 0 && place_of(size_).row == 0) {
        echo.add({bytes, n});  // nothing to its right: the character alone
        return;
    }
    redraw(echo);
}

void LineEditor::erase(std::size_t from, std::size_t to, Echo& echo)
{
    if (from >= to) return;
    std::memmove(line_ + from, line_ + to, size_ - to);
    size_ -= to - from;
    cursor_ = from;
    redraw(echo);
}

void LineEditor::move_to(std::size_t position, Echo& echo)
{
    if (position == cursor_) return;
    cursor_ = position;
    redraw(echo);
}

// History entry `entry` (0 the newest) into the line; -1 is the line that
// was being typed before the first Up.
void LineEditor::recall(int entry, Echo& echo)
{
    if (entry < -1 || entry >= static_cast<int>(history_count_) || entry == recalled_) return;
    if (recalled_ == -1) {
        std::memcpy(typed_.text, line_, size_);
        typed_.size = static_cast<std::uint8_t>(size_);
    }
    const Entry& e = entry == -1
                         ? typed_
                         : history_[(history_next_ + history_size - 1 - static_cast<std::size_t>(entry)) % history_size];
    recalled_ = entry;
    std::memcpy(line_, e.text, e.size);
    size_ = cursor_ = e.size;
    redraw(echo);
}

// F1: the template's character at the cursor's place; F3: all of it from
// there.
void LineEditor::copy_template(bool all, Echo& echo)
{
    const std::string_view text(template_.text, template_.size);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t next = at + cp932::character_at(text, at).size;
        if (next > cursor_) break;
        at = next;
    }
    if (at >= text.size()) return;
    const std::size_t end = all ? text.size() : at + cp932::character_at(text, at).size;
    insert(template_.text + at, end - at, echo);
}

LineEditor::Outcome LineEditor::enter(Echo& echo)
{
    if (cursor_ != size_) move_to(size_, echo);
    // A line that ends at the right margin has put the cursor on the next row already.
    if (!place_of(size_).at_margin) echo.add('\n');
    std::memcpy(template_.text, line_, size_);
    template_.size = static_cast<std::uint8_t>(size_);
    const Entry* newest = history_count_ > 0 ? &history_[(history_next_ + history_size - 1) % history_size] : nullptr;
    if (size_ > 0 && !(newest && line() == std::string_view(newest->text, newest->size))) {
        history_[history_next_] = template_;
        history_next_ = (history_next_ + 1) % history_size;
        history_count_ = std::min(history_count_ + 1, history_size);
    }
    return Outcome::line;
}

void LineEditor::draw_again(std::string_view lead, int lead_width, Echo& echo)
{
    echo.add('\r');
    echo.add(lead);
    start_ = lead_width % columns_;
    cursor_row_ = 0;
    redraw(echo);
}

// Where the character at `offset` goes on the screen, as the terminal
// places it: a double-byte character that would cross the right margin goes
// to the next row whole, and a row filled to the margin puts what follows
// on the next.
LineEditor::Place LineEditor::place_of(std::size_t offset) const
{
    Place p{0, start_, false};
    for (std::size_t i = 0; i < offset; i = next_character(i)) {
        const int width = static_cast<int>(next_character(i) - i);
        if (p.column + width > columns_) {
            ++p.row;
            p.column = 0;
        }
        p.column += width;
        p.at_margin = p.column == columns_;
        if (p.at_margin) {
            ++p.row;
            p.column = 0;
        }
    }
    return p;
}

void LineEditor::resize(int columns, Echo& echo)
{
    if (columns <= 0 || columns == columns_) return;
    // Where the cursor is now, in the new rows: the terminal kept the
    // input's first row where it was or reflowed it with the rest.
    columns_ = columns;
    start_ %= columns_;
    cursor_row_ = place_of(cursor_).row;
    redraw(echo);
}

void LineEditor::redraw(Echo& echo)
{
    const Place end = place_of(size_);
    up(echo, cursor_row_);
    echo.add('\r');
    forward(echo, start_);
    echo.add({line_, size_});
    // At the margin a VT terminal waits to wrap, and a Windows console has
    // wrapped already: a space takes the cursor to the next row on both,
    // and goes with the erase below.
    if (end.at_margin) echo.add(" \r");
    echo.add(erase_below);
    if (end.row == 0) {
        if (cursor_ < size_) {
            echo.add('\r');
            forward(echo, start_);
            echo.add({line_, cursor_});
        }
        cursor_row_ = 0;
        return;
    }
    const Place at = place_of(cursor_);
    up(echo, end.row - at.row);
    echo.add('\r');
    forward(echo, at.column);
    cursor_row_ = at.row;
}

}  // namespace dos
