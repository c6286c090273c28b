// The terminal edge in-process: the mode from the locale, the terminal's
// codeset, the converters in both directions.
#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "cp932/cp932.hpp"
#include "terminal/mode.hpp"
#include "terminal/input.hpp"
#include "terminal/output.hpp"
#include "terminal/settings.hpp"
#include "fake_host.hpp"

namespace {

// --- The mode -----------------------------------------------------------------

TEST(Mode, ShiftJisCodesetsGiveTheRawMode)
{
    for (const char* locale : {"ja_JP.SJIS", "ja_JP.sjis", "ja_JP.Shift_JIS", "ja_JP.shift-jis", "ja_JP.CP932",
                               "ja_JP.cp932@euro", "ja.WINDOWS-31J", "x.MS_Kanji", "ja_JP.PCK", ".SJIS"})
        EXPECT_EQ(terminal::mode_for(locale), terminal::Mode::raw) << locale;
    for (const char* locale : {"C", "POSIX", "C.UTF-8", "ja_JP.UTF-8", "ja_JP.eucJP", "ja_JP", "SJIS", "ja_JP.SJIS2",
                               "ja_JP.UTF-8@SJIS", ""})
        EXPECT_EQ(terminal::mode_for(locale), terminal::Mode::converted) << locale;
}

TEST(Mode, TheCodesetIsBetweenTheDotAndTheAt)
{
    EXPECT_EQ(terminal::codeset_of("ja_JP.UTF-8"), "UTF-8");
    EXPECT_EQ(terminal::codeset_of("de_DE.ISO-8859-15@euro"), "ISO-8859-15");
    EXPECT_EQ(terminal::codeset_of("ja_JP"), "");
    EXPECT_EQ(terminal::codeset_of("C"), "");
}

const char* no_installed_codeset() { return ""; }
const char* ascii_codeset() { return "ANSI_X3.4-1968"; }
const char* latin1_codeset() { return "ISO-8859-1"; }

TEST(TerminalSettings, TheCodesetComesFromTheNameThenTheLocaleElseUtf8)
{
    struct Case {
        const char* locale;
        const char* (*installed)();
        const char* codeset;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", no_installed_codeset, "UTF-8"},
        {"ja_JP.eucJP", no_installed_codeset, "EUC-JP"},  // opened by its first name
        {"ja_JP.ujis", no_installed_codeset, "EUC-JP"},
        {"xx.NO-SUCH-CODESET", latin1_codeset, "UTF-8"},
        {"x.ISO-2022-CN-EXT", latin1_codeset, "UTF-8"},  // known to the C library, not offered
        {"C", ascii_codeset, "UTF-8"},
        {"POSIX", no_installed_codeset, "UTF-8"},
        {"en_US", latin1_codeset, "ISO-8859-1"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(terminal::terminal_settings_for(c.locale, c.installed, false).codeset, c.codeset) << c.locale;
    EXPECT_TRUE(terminal::terminal_settings_for("C", ascii_codeset, true).no_colour);
}

// --- Output -------------------------------------------------------------------

// Converts `pieces`, written one after the other, and what is left at the
// end; for another codeset than UTF-8, recoded as well.
std::string convert_out(const std::vector<std::string>& pieces, bool no_colour = false, const char* codeset = "UTF-8")
{
    terminal::TerminalSettings settings;
    settings.no_colour = no_colour;
    terminal::OutputConverter converter;
    converter.open(settings);
    terminal::Recoder recoder;
    const bool recoding = std::string(codeset) != "UTF-8";
    if (recoding) {
        EXPECT_TRUE(recoder.open(codeset));
    }
    std::string out;
    auto put = [&](std::string_view utf8) {
        if (!recoding) return out.append(utf8), void();
        while (!utf8.empty()) {
            char recoded[64];
            out.append(recoded, recoder.recode(utf8, recoded, sizeof recoded));
        }
    };
    std::vector<char> buffer;
    for (const auto& p : pieces) {
        buffer.resize(terminal::OutputConverter::room_for(p.size()));
        put({buffer.data(), converter.convert(p, buffer.data())});
    }
    char rest[terminal::OutputConverter::room_for(0)];
    put({rest, converter.finish(rest)});
    if (recoding) {
        char reset[16];
        out.append(reset, recoder.end(reset));
    }
    return out;
}

TEST(OutputConverter, EveryKindOfTextOfTheScripts)
{
    // Ideographic space, "～", half-width katakana, the two circles, "゛",
    // "”", the half-width middle dot, full-width brackets.
    const std::string texts = "　～ｷﾞﾑﾚﾒﾙﾎﾟ〇○゛”･（）ＣＰＵ桝魔ｵ";
    EXPECT_EQ(convert_out({"　～ｷﾞﾑﾚﾒﾙﾎﾟ〇○゛”･（）ＣＰＵ桝魔ｵ"_s}), texts);
    EXPECT_EQ(convert_out({"ok\n"_s}), "ok\n");  // LF stays LF
}

TEST(OutputConverter, ACharacterSplitBetweenWritesConvertsWhole)
{
    const std::string a = "あ"_s;
    EXPECT_EQ(convert_out({a.substr(0, 1), a.substr(1)}), "あ");
    EXPECT_EQ(convert_out({"x" + a.substr(0, 1), a.substr(1) + "y"}), "xあy");
}

TEST(OutputConverter, BytesThatAreNotCp932BecomeTheReplacement)
{
    EXPECT_EQ(convert_out({"a\x81"}), "a\xEF\xBF\xBD");         // a lone lead byte at the end
    EXPECT_EQ(convert_out({"\x81\n"}), "\xEF\xBF\xBD\n");       // a lead byte without its trail
    EXPECT_EQ(convert_out({"\x80z"}), "\xEF\xBF\xBDz");
    EXPECT_EQ(convert_out({"\xFF"}), "\xEF\xBF\xBD");
    EXPECT_EQ(convert_out({"\x85\x40z"}), "\xEF\xBF\xBDz");     // an unassigned pair: one replacement
    EXPECT_EQ(convert_out({"a\x81"}, false, "ISO-8859-1"), "a?");  // no U+FFFD there
    // A codeset in which ASCII is not itself: text, controls and the replacement alike.
    EXPECT_EQ(convert_out({"a\x1b[2J\x80"}, false, "UTF-16LE"),
              std::string("a\0\x1b\0[\0" "2\0J\0\x1b\0[\0H\0\xFD\xFF", 18));
}

// Every CP932 character, a byte or a pair, becomes the UTF-8 the C library's
// converter makes of it; one it does not know becomes U+FFFD.
TEST(OutputConverter, EveryCharacterIsTheUtf8OfTheCLibrary)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "the C library has no CP932 converter";
    auto by_iconv = [&](std::string bytes) {
        char out[16];
        char* in = bytes.data();
        char* o = out;
        std::size_t left = bytes.size(), room = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &left, &o, &room) == static_cast<std::size_t>(-1)) return std::string("\xEF\xBF\xBD");
        return std::string(out, static_cast<std::size_t>(o - out));
    };
    int checked = 0;
    for (unsigned first = 0x80; first <= 0xFF; ++first) {
        const auto lead = static_cast<unsigned char>(first);
        if (!cp932::is_lead(lead)) {
            const std::string byte(1, static_cast<char>(lead));
            ASSERT_EQ(convert_out({byte}), by_iconv(byte)) << std::hex << first;
            ++checked;
            continue;
        }
        for (unsigned second = 0x40; second <= 0xFC; ++second) {
            if (!cp932::is_trail(static_cast<unsigned char>(second))) continue;
            const std::string pair{static_cast<char>(lead), static_cast<char>(second)};
            ASSERT_EQ(convert_out({pair}), by_iconv(pair)) << std::hex << first << " " << second;
            ++checked;
        }
    }
    iconv_close(cd);
    EXPECT_EQ(checked, 68 + 60 * 188);
}

TEST(OutputConverter, ThePc98ControlsGetTheirVtMeaning)
{
    struct Case {
        std::vector<std::string> pieces;
        std::string vt;
    };
    const Case cases[] = {
        {{"\x1b[2J"}, "\x1b[2J\x1b[H"},
        {{"\x1b[", "2", "J"}, "\x1b[2J\x1b[H"},  // a sequence cut between writes
        {{"\x0c\x0c"}, "\x1b[C\x1b[C"},
        {{"\x1e"}, "\x1b[H"},
        {{"\x1b[>5h", "\x1b[>5l"}, "\x1b[?25l\x1b[?25h"},
        {{"a\x1b[>1hb\x1b[>1l\x1b[>3h\x1b[>3lc"}, "abc"},
        {{"\x1b[36m", "x", "\x1b[m", "\x07"}, "\x1b[36mx\x1b[m\x07"},
        {{"\x1b[", "0", "5", ";", "1", "0", "H"}, "\x1b[05;10H"},
        {{"\x1b[25A\x1bM\x1b[25B\x1b[6n\x1b[05L\x1b[01M\r"}, "\x1b[25A\x1bM\x1b[25B\x1b[6n\x1b[05L\x1b[01M\r"},
        {{"a\x1b["}, "a"},  // cut off at the end: dropped
    };
    for (const Case& c : cases) EXPECT_EQ(convert_out(c.pieces), c.vt) << c.vt.substr(1);
}

// What the PC-9801's console does not know never reaches the terminal: a
// persona file's reply, or a line echoed, cannot write the clipboard, set
// the title, query the terminal or change its modes.
TEST(OutputConverter, EverySequenceTheConsoleDoesNotKnowIsDroppedWhole)
{
    struct Case {
        std::vector<std::string> pieces;
        std::string vt;
    };
    const std::string kilobytes(5000, 'x');
    const Case cases[] = {
        {{"a\x1b]52;c;cHduZWQ=\x07" "b"}, "ab"},                 // OSC 52, the clipboard, ended by BEL
        {{"a\x1b]0;title\x1b\\b"}, "ab"},                     // OSC 0, the title, ended by ST
        {{"a\x1b]0;ti", "tle\x1b", "\\b"}, "ab"},              // cut between writes
        {{"a\x1bP$q m\x1b\\b\x1b_x\x1b\\c\x1b^x\x07" "d\x1bXx\x07" "e"}, "abcde"},  // DCS, APC, PM, SOS
        {{"a\x1b]0;x\x18" "b\x1b]0;y\x1a" "c"}, "abc"},         // ended by CAN and SUB
        {{"a\x1b]0;x\x1b[31mb"}, "a\x1b[31mb"},                // an ESC that begins no ST begins a sequence
        {{"a\x1b]" + kilobytes}, "a" + kilobytes.substr(4094)},  // no longer than 4 KB, its ESC included
        {{"a\x1b" "cb\x1b[?1049hc\x1b[?25ld\x1b[5te\x1b[>9hf"}, "abcdef"},  // a reset, VT modes, window ops
        {{"a\x1b[1;4mb\x1b[Kc\x1b[1;1fd\x1b[se\x1b[u\x1b" "Df\x1b" "E"}, "a\x1b[1;4mb\x1b[Kc\x1b[1;1fd\x1b[se\x1b[u\x1b" "Df\x1b" "E"},
        {{"a\x1b[" + std::string(40, '1') + "mb"}, "ab"},           // longer than any the console writes
        {{"a\x1b[3\nb"}, "a\nb"},                                // not a sequence after all
    };
    for (const Case& c : cases) EXPECT_EQ(convert_out(c.pieces), c.vt) << c.vt;
}

// A sequence found whole in one write is judged as it is scanned; one cut
// between writes is collected and judged once it ends.  Both give the same.
TEST(OutputConverter, ASequenceBecomesTheSameWholeOrByteByByte)
{
    std::mt19937 random(7);
    const std::string bytes[] = {"\x1b", "[", "0", "3", "6", ";", "?", ">", "2", "5", "m", "H", "J", "K",
                                 "h", "l", "t", "~", " ", "\n", "x", "あ", "\x1b[", "\x1b[3", "\x1b[>"};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int i = 0; i < 12; ++i) text += bytes[random() % std::size(bytes)];
        std::vector<std::string> one_by_one;
        for (char c : text) one_by_one.emplace_back(1, c);
        for (bool no_colour : {false, true})
            ASSERT_EQ(convert_out({text}, no_colour), convert_out(one_by_one, no_colour)) << ::testing::PrintToString(text);
    }
}

TEST(OutputConverter, NoColourDropsTheColoursOnly)
{
    EXPECT_EQ(convert_out({"\x1b[31mあ\x1b[m\n\x1b[36m"_s, "い\x1b[m\x07\x1b[2J"_s}, true), "あ\nい\x07\x1b[2J\x1b[H");
    EXPECT_EQ(convert_out({"\x1b[1m\x1b[38m\x1b[0m"}, true), "\x1b[1m\x1b[38m\x1b[0m");
}

// --- Input --------------------------------------------------------------------

std::string convert_in(const std::vector<std::string>& reads, const char* codeset = "UTF-8")
{
    terminal::TerminalSettings settings;
    std::snprintf(settings.codeset, sizeof settings.codeset, "%s", codeset);
    terminal::InputConverter converter;
    EXPECT_TRUE(converter.open(settings));
    std::string out;
    char buffer[4096];
    for (const auto& r : reads) out.append(buffer, converter.convert(r, buffer, sizeof buffer));
    out.append(buffer, converter.finish(buffer, sizeof buffer));
    return out;
}

TEST(InputConverter, TextOfEveryKindBecomesItsCp932Bytes)
{
    EXPECT_EQ(convert_in({"はい\n"}), "はい\n"_s);
    EXPECT_EQ(convert_in({"　ｷﾞﾑﾚ〇○゛”･"}), "　ｷﾞﾑﾚ〇○゛”･"_s);
    EXPECT_EQ(convert_in({"\xEF\xBD\x9E", "\xE3\x80\x9C"}), "～～"_s);  // U+FF5E and U+301C
}

TEST(InputConverter, ASequenceCutByTheEndOfAReadWaitsForTheNext)
{
    const std::string a = "あ";  // three bytes of UTF-8
    EXPECT_EQ(convert_in({a.substr(0, 1), a.substr(1, 1), a.substr(2) + "\n"}), "あ\n"_s);
    terminal::TerminalSettings settings;
    terminal::InputConverter converter;
    ASSERT_TRUE(converter.open(settings));
    char buffer[64];
    EXPECT_EQ(converter.convert(a.substr(0, 2), buffer, sizeof buffer), 0u);  // nothing yet
    EXPECT_EQ(converter.convert(a.substr(2), buffer, sizeof buffer), 2u);
}

TEST(InputConverter, WhatCp932LacksAndInvalidBytesBecomeQuestionMarks)
{
    EXPECT_EQ(convert_in({"😀"}), "?");
    EXPECT_EQ(convert_in({"a😀b"}), "a?b");
    EXPECT_EQ(convert_in({"\xFF\xFE"}), "??");
    EXPECT_EQ(convert_in({"は\xE3\x81\n"}), "は?\n"_s);  // a broken sequence: one "?"
    EXPECT_EQ(convert_in({"は\xE3\x81"}), "は?"_s);      // cut off by the end of input
    EXPECT_EQ(convert_in({"\x80"}), "?");
    EXPECT_EQ(convert_in({"€"}), "?");
}

// UTF-8 is decoded by hand; iconv decodes it as well under another name
// ("UTF-8//"), and both must give the same bytes for any input, in any pieces.
TEST(InputConverter, Utf8IsDecodedAsIconvDecodesIt)
{
    std::mt19937 random(42);
    const std::string samples[] = {"あ", "😀", "\xc0\xaf", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                   "\xf5", "\xe3\x81", "～〜", "a", "\n", "\x80", "\xf0\x9f", "ｷ"};
    for (int round = 0; round < 400; ++round) {
        std::string input;
        for (int i = 0; i < 30; ++i) {
            if (random() % 3 == 0)
                input += static_cast<char>(random() % 256);
            else
                input += samples[random() % std::size(samples)];
        }
        // Ending on a whole line: at the very end iconv still waits on a
        // byte that can never begin a character (0xF5 and up), and so gives
        // one "?" for what this decoder counts as two.
        input += '\n';
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < input.size();) {
            std::size_t n = 1 + random() % 7;
            pieces.push_back(input.substr(at, n));
            at += n;
        }
        ASSERT_EQ(convert_in(pieces, "UTF-8"), convert_in(pieces, "UTF-8//")) << round << " " << ::testing::PrintToString(pieces);
    }
}

// --- The clock ----------------------------------------------------------------

}  // namespace
