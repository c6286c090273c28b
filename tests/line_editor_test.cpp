// The console's line input in-process: key sequences against the line it
// hands on, and its echo played on a model of a terminal screen, which must
// show the line as it will be handed on after every key, with the cursor
// where the next key goes and nothing stale.  The model draws a CP932
// character in as many columns as it has bytes, or, as a terminal with
// narrow ambiguous-width characters does, "○" and Greek in one.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cp932/cp932.hpp"
#include "dos/line_editor.hpp"
#include "cp932/literal.hpp"

namespace {

using dos::Echo;
using dos::LineEditor;
using namespace std::string_literals;

// A VT screen, as far as the echo needs one: printable CP932, CR, LF, BEL,
// ESC "[" n "A" / "C", ESC "[J", with the wrap deferred at the margin, as
// VT terminals do, or made at once, as a Windows console does.
class Screen {
public:
    Screen(int columns, bool narrow_ambiguous, bool deferred_wrap = true)
        : columns_(columns), narrow_(narrow_ambiguous), deferred_(deferred_wrap)
    {
        rows_.resize(1);
    }

    void play(std::string_view bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            auto c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1B) {
                std::size_t j = i + 2;
                int n = 0;
                while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') n = n * 10 + (bytes[j++] - '0');
                ASSERT_LT(j, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[');
                char f = bytes[j];
                if (f != 'J') {
                    ASSERT_NE(n, 0) << "a zero count means one to many terminals";
                }
                if (f == 'C') column_ = std::min(column_ + n, columns_ - 1), pending_wrap_ = false;
                else if (f == 'A') row_ = std::max(row_ - n, 0), pending_wrap_ = false;
                else if (f == 'J') erase_below();
                else FAIL() << "unexpected sequence " << f;
                i = j;
            } else if (c == '\r') {
                column_ = 0;
                pending_wrap_ = false;
            } else if (c == '\n') {  // as the terminal's output processing makes it: CR LF
                column_ = 0;
                next_row();
                pending_wrap_ = false;
            } else if (c == 0x07) {
                ++bells;
            } else if (cp932::is_lead(c) && i + 1 < bytes.size()) {
                put(bytes.substr(i, 2));
                ++i;
            } else {
                put(bytes.substr(i, 1));
            }
        }
    }

    // The text from `column` of the row the line began on, through every
    // row below, with the cells a wide character covers skipped.
    std::string text_from(int row, int column) const
    {
        std::string s;
        for (int r = row; r < static_cast<int>(rows_.size()); ++r)
            for (int k = r == row ? column : 0; k < columns_; ++k) s += cell(r, k);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    int row() const { return row_; }
    int column() const { return column_; }
    bool waits_to_wrap() const { return pending_wrap_; }
    int bells = 0;

    int width_of(std::string_view ch) const
    {
        if (ch.size() == 1) return 1;
        // "○" and the Greek letters are ambiguous in width; a narrow terminal draws them in one column.
        bool ambiguous = ch == "○"_sj || (static_cast<unsigned char>(ch[0]) == 0x83 && static_cast<unsigned char>(ch[1]) >= 0x9F);
        return narrow_ && ambiguous ? 1 : 2;
    }

private:
    std::string cell(int r, int k) const
    {
        auto& row = rows_[static_cast<std::size_t>(r)];
        auto it = row.find(k);
        if (it == row.end()) return " ";
        return it->second;  // "" for the second column of a wide character
    }
    void next_row()
    {
        ++row_;
        if (row_ == static_cast<int>(rows_.size())) rows_.emplace_back();
    }
    void put(std::string_view ch)
    {
        int w = width_of(ch);
        if (pending_wrap_ || column_ + w > columns_) {
            // A wide character that does not fit leaves the margin blank.
            for (int k = column_; !pending_wrap_ && k < columns_; ++k) rows_[static_cast<std::size_t>(row_)][k] = "";
            column_ = 0;
            next_row();
        }
        pending_wrap_ = false;
        auto& row = rows_[static_cast<std::size_t>(row_)];
        row[column_] = std::string(ch);
        if (w == 2) row[column_ + 1] = "";
        column_ += w;
        if (column_ == columns_ && !deferred_) {
            column_ = 0;
            next_row();
        } else if (column_ == columns_) {
            column_ = columns_ - 1;
            pending_wrap_ = true;
        }
    }
    void erase_below()
    {
        auto& row = rows_[static_cast<std::size_t>(row_)];
        for (auto it = row.begin(); it != row.end();) it = it->first >= column_ ? row.erase(it) : std::next(it);
        rows_.resize(static_cast<std::size_t>(row_) + 1);
    }

    int columns_;
    bool narrow_;
    bool deferred_;
    std::vector<std::map<int, std::string>> rows_;
    int row_ = 0;
    int column_ = 0;
    bool pending_wrap_ = false;
};

// Keys, as a terminal sends them.
const std::string left = "\x1b[D", right = "\x1b[C", up = "\x1b[A", down = "\x1b[B";
const std::string home = "\x1b[H", end = "\x1b[F", del = "\x1b[3~", f1 = "\x1bOP", f3 = "\x1bOR";
const std::string backspace = "\x7f", enter = "\r";
std::string ctrl(char c) { return std::string(1, static_cast<char>(c - '@')); }

struct Typed {
    std::vector<std::string> lines;  // handed on, in order
    bool ended = false;              // Ctrl-D on an empty line
    int bells = 0;
};

// Plays `keys` into an editor whose input starts after a 3-column prompt,
// checking the screen after every key.
Typed type(const std::string& keys, int columns = 80, bool narrow = false, LineEditor* reuse = nullptr,
           bool deferred_wrap = true)
{
    LineEditor local;
    LineEditor& editor = reuse ? *reuse : local;
    Screen screen(columns, narrow, deferred_wrap);
    const int start = 3;
    screen.play("]] ");
    editor.begin(start, columns);
    int line_row = 0;
    Typed typed;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Echo echo;
        LineEditor::Outcome outcome = editor.key(static_cast<unsigned char>(keys[i]), echo);
        screen.play(echo.text());
        if (outcome == LineEditor::Outcome::end_of_input) {
            typed.ended = true;
            break;
        }
        if (outcome == LineEditor::Outcome::line) {
            typed.lines.emplace_back(editor.line());
            EXPECT_EQ(screen.column(), 0) << "Enter leaves the cursor at the start of a row";
            screen.play("]] ");
            line_row = screen.row();
            editor.begin(start, columns);
            continue;
        }
        std::string_view line = editor.line();
        std::string shown(line);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();  // blanks look like nothing
        EXPECT_EQ(screen.text_from(line_row, start), shown) << "after key " << i;
        // The cursor: where the terminal itself puts what comes after the
        // text before it.
        const std::string before = "]] " + std::string(line.substr(0, editor.cursor()));
        Screen alone(columns, narrow, deferred_wrap);
        alone.play(before);
        int row = alone.row(), column = alone.column();
        if (alone.waits_to_wrap()) ++row, column = 0;
        Screen whole(columns, narrow, deferred_wrap);
        whole.play("]] " + std::string(line));
        if (!narrow || whole.row() == 0) {
            EXPECT_EQ(screen.row() - line_row, row) << "after key " << i;
            EXPECT_EQ(screen.column(), column) << "after key " << i;
        }
    }
    typed.bells = screen.bells;
    return typed;
}

std::string sj(std::string_view s) { return std::string(s); }

TEST(LineEditor, KeysMakeTheLine)
{
    struct Case {
        std::string keys;
        std::string line;
    };
    const std::string a254(254, 'a');
    const Case cases[] = {
        {sj("すきだあ"_sj) + backspace + sj("よ"_sj) + enter, sj("すきだよ"_sj)},
        {sj("なで"_sj) + left + sj("ん"_sj) + end + sj("？"_sj) + enter, sj("なんで？"_sj)},
        {sj("漢字"_sj) + "\b\b" + enter, ""},
        {sj("あいう"_sj) + ctrl('U') + sj("え"_sj) + enter, sj("え"_sj)},
        {sj("あい うえ"_sj) + ctrl('W') + enter, sj("あい "_sj)},
        {sj("あい　うえ"_sj) + ctrl('W') + ctrl('W') + enter, ""},
        {"abc" + home + del + end + "d" + enter, "bcd"},
        {"abc" + ctrl('A') + "x" + ctrl('E') + "y" + enter, "xabcy"},
        {"abc" + ctrl('B') + ctrl('B') + ctrl('D') + ctrl('F') + "z" + enter, "acz"},
        {"abcd" + left + left + ctrl('K') + enter, "ab"},
        {sj("漢字"_sj) + left + left + right + "x" + enter, sj("漢x字"_sj)},
        {sj("ｷﾞﾑﾚ"_sj) + backspace + enter, sj("ｷﾞﾑ"_sj)},
        {sj("○α"_sj) + left + "x" + enter, sj("○xα"_sj)},
        // Escape sequences are taken whole, whatever they are.
        {"a\x1b[15~b\x1b[1;5Qc\x1b[M !!d\x1b[<0;10;5Me\x1bxf\x1b[200~g\x1b[201~" + enter, "abcdefg"},
        {"a\x1b[[Eb\x1bOQc" + enter, "abc"},
        // A terminal's strings are taken whole: a colour report, ended by ST or BEL; DCS, APC, PM, SOS.
        {sj("私"_sj) + "\x1b]11;rgb:0000/0000/0000\x1b\\" + sj("は"_sj) + enter, sj("私は"_sj)},
        {"a\x1b]11;rgb:ffff/ffff/ffff\x07" "b\x1bP1$r0m\x1b\\c\x1b_x\x1b\\d\x1b^y\x07" "e\x1bXz\x07" "f" + enter, "abcdef"},
        // CAN and SUB end one; an ESC that begins no ST ends it and begins a sequence of its own.
        {"a\x1b]0;x\x18" "b\x1b]0;y\x1a" "c" + enter, "abc"},
        {"ab\x1b]0;x" + left + "c" + enter, "acb"},
        // A stray ESC ] takes no more than 4 KB, itself included.
        {"a\x1b]" + std::string(4094, 'x') + "bc" + enter, "abc"},
        {std::string("a\tb\0\x03\x1c", 6) + "c" + enter, "abc"},
        {"x\x1b" + enter, "x"},
        {a254 + sj("あ"_sj) + "b" + enter, a254 + "b"},
        {std::string(300, 'z') + enter, std::string(255, 'z')},
        {"\x82" + backspace + "a" + enter, "a"},
    };
    for (const Case& c : cases) {
        Typed t = type(c.keys);
        ASSERT_EQ(t.lines.size(), 1u) << c.keys;
        EXPECT_EQ(t.lines[0], c.line) << c.keys;
    }
    for (const Case& c : cases) {
        Typed t = type(c.keys, 80, true);
        ASSERT_EQ(t.lines.size(), 1u) << "narrow: " << c.keys;
    }
}

TEST(LineEditor, AFullLineRingsTheBellAndTakesNoMore)
{
    Typed t = type(std::string(254, 'a') + sj("あ"_sj) + "bc" + enter);
    EXPECT_EQ(t.lines.at(0), std::string(254, 'a') + "b");
    EXPECT_EQ(t.bells, 2);
    EXPECT_EQ(type(std::string(255, 'a') + enter).bells, 0);
}

TEST(LineEditor, LineEndsAndTheEndOfInput)
{
    Typed pasted = type("one\rtwo\r\nthree\nfour\r");
    EXPECT_EQ(pasted.lines, (std::vector<std::string>{"one", "two", "three", "four"}));
    Typed empty = type("\r\r\n\n");
    EXPECT_EQ(empty.lines, (std::vector<std::string>{"", "", ""}));

    Typed ended = type("ab" + left + ctrl('D') + ctrl('D') + "\r" + ctrl('D') + "never");
    EXPECT_EQ(ended.lines, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(ended.ended);
}

TEST(LineEditor, HistoryAndTheTemplateKeys)
{
    const std::string first = sj("そうかな"_sj), second = sj("すきだよ"_sj);
    Typed t = type(first + enter + second + enter + up + enter + up + up + enter + up + up + up + down + enter +
                   "x" + up + down + enter + f1 + f1 + "!" + enter + f3 + enter + "\x1b[11~\x1b[13~" + enter);
    EXPECT_EQ(t.lines, (std::vector<std::string>{first, second, second, first, second, "x", "x!", "x!", "x!"}));

    // Only the newest of equal lines is kept, and empty lines not at all.
    Typed u = type("a\rb\rb\r\r" + up + up + enter);
    EXPECT_EQ(u.lines.back(), "a");
}

// On a VT terminal, which waits at the margin to wrap, and on a Windows
// console, which has wrapped already.
TEST(LineEditor, LongLinesWrapAndStayTrue)
{
    for (const bool deferred : {true, false}) {
        // 20 columns: the line wraps over several rows, and edits in its middle redraw every one of them.
        const std::string keys = sj("あいうえおかきくけこさしすせそ"_sj) + left + left + left + left + left + left +
                                 backspace + "x" + home + "yy" + end + sj("たちつ"_sj) + ctrl('U') + "zz" + enter;
        Typed t = type(keys, 20, false, nullptr, deferred);
        EXPECT_EQ(t.lines.at(0), "zz");
        Typed exact =
            type(std::string(17, 'a') + enter + std::string(37, 'b') + left + backspace + enter, 20, false, nullptr, deferred);
        EXPECT_EQ(exact.lines, (std::vector<std::string>{std::string(17, 'a'), std::string(36, 'b')}));
        // Past the width, key by key, in a row of its own each time the line reaches the margin.
        Typed past = type(std::string(110, 'a') + enter, 100, false, nullptr, deferred);
        EXPECT_EQ(past.lines.at(0), std::string(110, 'a'));
        Typed kanji = type(sj("漢字かな交じり文を書いてみると四十字ほどで端に届いてそこから先も続く行"_sj) + enter, 80,
                           false, nullptr, deferred);
        EXPECT_EQ(kanji.lines.size(), 1u);
    }
}

TEST(LineEditor, TypingAtTheEndWritesOnlyTheCharacter)
{
    LineEditor editor;
    editor.begin(3, 80);
    Echo echo;
    for (char c : sj("くそ"_sj)) editor.key(static_cast<unsigned char>(c), echo);
    EXPECT_EQ(echo.text(), "くそ"_sj);
    echo.clear();
    editor.key('\r', echo);
    EXPECT_EQ(echo.text(), "\n");
}

TEST(LineEditor, DrawnAgainAfterTheLead)
{
    LineEditor editor;
    editor.begin(3, 80);
    Echo echo;
    for (char c : sj("あい"_sj)) editor.key(static_cast<unsigned char>(c), echo);
    editor.key(0x1B, echo), editor.key('[', echo), editor.key('D', echo);
    echo.clear();
    editor.draw_again("]] ", 3, echo);
    Screen screen(80, false);
    screen.play(echo.text());
    EXPECT_EQ(screen.text_from(0, 0), "]] あい"_sj);
    EXPECT_EQ(screen.column(), 5);
}

}  // namespace
