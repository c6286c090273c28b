// The converted mode in every kind of codeset a locale may name: the real
// programs' output, decoded back, is the conversation's text; a stateful
// codeset shifts only where the text changes its set, a wide one has one
// byte-order mark; a C library that cannot convert CP932 changes nothing,
// and one that cannot reach the locale's codeset at all is said so, once,
// and the conversation is in UTF-8.
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "run_program.hpp"

namespace {

constexpr int minute = 34, second = 56;

// `utf8` as a terminal of `codeset` gets it when the whole text is converted
// at once: one converter from start to end, "?" for what it lacks.
std::string in_codeset(const std::string& utf8, const char* codeset)
{
    iconv_t cd = iconv_open(codeset, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << codeset;
    std::string out;
    char* in = const_cast<char*>(utf8.data());
    std::size_t left = utf8.size();
    char buffer[65536];
    for (;;) {
        char* o = buffer;
        std::size_t room = sizeof buffer;
        std::size_t r = in ? iconv(cd, &in, &left, &o, &room) : iconv(cd, nullptr, nullptr, &o, &room);
        int error = r == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(buffer, sizeof buffer - room);
        if (!in) break;
        if (error == EILSEQ) {
            char question[] = "?";
            char* q = question;
            std::size_t one = 1;
            o = buffer, room = sizeof buffer;
            iconv(cd, &q, &one, &o, &room);
            out.append(buffer, sizeof buffer - room);
            do ++in, --left;
            while (left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        } else if (error != E2BIG) {
            in = nullptr;  // all taken: the return to the first state
        }
    }
    iconv_close(cd);
    return out;
}

std::size_t count(const std::string& s, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Codesets : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (tests::faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
    }

    // The conversation of `utf8_lines` with `program` in `locale`, input in
    // the locale's codeset.
    tests::Result talk(const char* variable, const std::string& locale, const std::string& input,
                       const std::string& refuse = "", std::string* errors = nullptr)
    {
        tests::Launch l;
        l.program = tests::program_path(variable);
        l.locale = locale;
        l.time = "2026-12-20 12:34:56";
        if (!refuse.empty()) {
            l.preload = ICONV_REFUSAL_PATH;
            l.environment.push_back("ICONV_REFUSE=" + refuse);
        }
        char path[] = "/tmp/codeset-errors-XXXXXX";
        close(mkstemp(path));
        l.errors_to = path;
        tests::Result run = tests::run_with_input(l, input);
        if (errors) *errors = contents(path);
        unlink(path);
        return run;
    }
};

const std::string japanese = "たろう\nすきだよ\n何で？\n私は学生です\nq\nn\nそうかな\nQ\ny\n";
const std::string latin = "taro\nhello\nq\ny\n";

TEST_F(Codesets, EveryCodesetGetsTheTextDecodedBackWhole)
{
    struct Case {
        const char* locale;
        const char* codeset;
        const std::string& lines;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", "UTF-8", japanese},   {"ja_JP.eucJP", "EUC-JP", japanese}, {"ja_JP.ISO-2022-JP", "ISO-2022-JP", japanese},
        {"ja_JP.UTF-16", "UTF-16", japanese}, {"ja_JP.UTF-32", "UTF-32", japanese}, {"de_DE.ISO-8859-1", "ISO-8859-1", latin},
    };
    for (const Case& c : cases) {
        std::string cp932 = tests::recode(c.lines, "UTF-8", "CP932");
        tests::Outcome want = tests::converse(personas::adult::script, cp932, minute, second);
        std::string utf8 = tests::converted_stream(want.output);
        std::string errors;
        tests::Result run = talk("CHATBOT", c.locale, in_codeset(c.lines, c.codeset), "", &errors);
        EXPECT_EQ(run.status, want.status) << c.locale;
        EXPECT_EQ(errors, "") << c.locale;
        EXPECT_TRUE(run.output == in_codeset(utf8, c.codeset)) << c.locale;
        // Where the codeset holds every character (ISO-2022-JP has no half-width katakana), all of it comes back.
        if (std::string(c.codeset).find("ISO") == std::string::npos) {
            EXPECT_EQ(tests::recode(run.output, c.codeset, "UTF-8"), utf8) << c.locale;
        }
    }
    // Fewest shifts: as many into JIS X 0208 as the text has runs of it, not one a character.
    std::string iso = talk("CHATBOT", "ja_JP.ISO-2022-JP", in_codeset(japanese, "ISO-2022-JP")).output;
    EXPECT_LT(count(iso, "\x1b$B"), 40u);
    EXPECT_GT(count(tests::recode(iso, "ISO-2022-JP", "UTF-8"), "。"), 0u);
    // One byte-order mark at most.
    std::string wide = talk("CHATBOT", "ja_JP.UTF-16", in_codeset(japanese, "UTF-16")).output;
    EXPECT_LE(count(wide, "\xff\xfe") + count(wide, "\xfe\xff"), 1u);
}

TEST_F(Codesets, AConverterWithoutCp932ChangesNothing)
{
    for (const char* variable : {"CHATBOT", "BABYBOT"}) {
        const engine::PersonaScript& script = variable == std::string("CHATBOT") ? personas::adult::script : personas::baby::script;
        tests::Outcome want = tests::converse(script, tests::recode(japanese, "UTF-8", "CP932"), minute, second);
        std::string errors;
        tests::Result run = talk(variable, "C.UTF-8", japanese, "CP932,SJIS,SHIFT_JIS,WINDOWS-31J", &errors);
        EXPECT_EQ(run.status, want.status) << variable;
        EXPECT_EQ(run.output, tests::converted_stream(want.output)) << variable;
        EXPECT_EQ(errors, "") << variable;
    }
}

TEST_F(Codesets, ACodesetThatCannotBeReachedIsSaidOnceAndTheTalkIsUtf8)
{
    tests::Outcome want = tests::converse(personas::adult::script, tests::recode(japanese, "UTF-8", "CP932"), minute, second);
    struct Case {
        const char* locale;
        const char* refuse;
        const char* named;
    };
    const Case cases[] = {
        {"ja_JP.eucJP", "*", "eucJP"},
        {"xx_XX.NO-SUCH-CODESET", "", "NO-SUCH-CODESET"},
        // Known to the C library, but not offered: a client's locale opens no other converter module.
        {"x.ISO-2022-CN-EXT", "", "ISO-2022-CN-EXT"},
        {"zh_CN.GB18030", "", "GB18030"},
        {"en_US.CP1252", "", "CP1252"},
        {"x.UTF-7", "", "UTF-7"},
        // A name with control bytes reaches the terminal escaped.
        {"x.\x1b]0;pwned\x07", "", "\\x1B]0;pwned\\x07"},
    };
    for (const Case& c : cases) {
        std::string errors;
        tests::Result run = talk("CHATBOT", c.locale, japanese, c.refuse, &errors);
        EXPECT_EQ(run.status, want.status) << c.locale;
        EXPECT_EQ(run.output, tests::converted_stream(want.output)) << c.locale;
        EXPECT_EQ(errors, std::string("chatbot: cannot convert to ") + c.named + " here; the conversation is in UTF-8\n")
            << c.locale;
    }
}

// The offered codesets under the other names the C library knows them by,
// in any case, with or without "-" and "_".
TEST_F(Codesets, TheOfferedCodesetsAreKnownByTheirOtherNames)
{
    struct Case {
        const char* locale;
        const char* codeset;  // as iconv is asked for it here
    };
    const Case cases[] = {
        {"ja_JP.ujis", "EUC-JP"},        {"ja_JP.EUCJP", "EUC-JP"},       {"ja_JP.euc_jp", "EUC-JP"},
        {"ja_JP.iso2022jp", "ISO-2022-JP"}, {"ja_JP.Iso-2022-Jp-2", "ISO-2022-JP-2"}, {"x.utf16le", "UTF-16LE"},
        {"x.UTF_32BE", "UTF-32BE"},      {"de_DE.latin1", "ISO-8859-1"}, {"de_DE.iso885915", "ISO-8859-15"},
        {"ja_JP.SHIFT_JISX0213", "SHIFT_JISX0213"},
    };
    for (const Case& c : cases) {
        const std::string& lines = std::string(c.codeset).starts_with("ISO-8859") ? latin : japanese;
        tests::Outcome want =
            tests::converse(personas::adult::script, tests::recode(lines, "UTF-8", "CP932"), minute, second);
        std::string errors;
        tests::Result run = talk("CHATBOT", c.locale, in_codeset(lines, c.codeset), "", &errors);
        EXPECT_EQ(errors, "") << c.locale;
        EXPECT_EQ(run.status, want.status) << c.locale;
        EXPECT_TRUE(run.output == in_codeset(tests::converted_stream(want.output), c.codeset)) << c.locale;
    }
}

}  // namespace
