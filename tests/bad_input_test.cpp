// Bad input to the real programs, in both modes: huge lines and names, NUL
// bytes, random binary, invalid UTF-8, a cut character, end of input at
// each read, a reader that goes away, a full disk.  Nothing crashes or
// hangs, and what is written is the engine's reply to what it was given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "dos/terminal_input.hpp"
#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "run_program.hpp"

namespace {

struct Program {
    const char* name;
    const char* variable;
    const engine::PersonaScript* script;
};
const Program programs[] = {{"chatbot", "CHATBOT", &personas::adult::script},
                            {"babybot", "BABYBOT", &personas::baby::script}};

// A CR directly before an LF is not part of the data.
std::string text_mode_input(std::string s)
{
    for (std::size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
    return s;
}

// What the engine sees of bytes typed on a UTF-8 terminal.
std::string as_cp932(const std::string& utf8)
{
    dos::TerminalSettings settings;
    dos::InputConverter converter;
    converter.open(settings);
    std::string out(utf8.size() * 4 + 16, '\0');
    std::size_t n = converter.convert(utf8, out.data(), out.size());
    n += converter.finish(out.data() + n, out.size() - n);
    out.resize(n);
    return out;
}

// Whether `child` ends within five seconds; it is killed if not.
bool ended_in_time(pid_t child, int& status)
{
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, &status, WNOHANG) == child) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

class BadInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (tests::faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
    }

    // Runs both programs in both modes on `input` and compares with the engine.
    static void expect_engine_replies(const std::string& input, const char* what)
    {
        for (const Program& p : programs) {
            for (bool raw : {true, false}) {
                tests::Launch l;
                l.program = tests::program_path(p.variable);
                l.locale = raw ? "ja_JP.SJIS" : "C.UTF-8";
                l.time = "2026-12-20 12:34:56";
                tests::Result run = tests::run_with_input(l, input);
                std::string seen = raw ? text_mode_input(input) : text_mode_input(as_cp932(input));
                tests::Outcome want = tests::converse(*p.script, seen, 34, 56);
                EXPECT_FALSE(run.stalled) << what << " " << p.name << " raw " << raw;
                EXPECT_EQ(run.status, want.status) << what << " " << p.name << " raw " << raw;
                std::string expected = raw ? tests::raw_stream(want.output) : tests::converted_stream(want.output);
                EXPECT_TRUE(run.output == expected) << what << " " << p.name << " raw " << raw << ": "
                                                    << run.output.size() << " bytes, expected " << expected.size();
            }
        }
    }
};

TEST_F(BadInput, AMebibyteLineAndAMebibyteName)
{
    const std::string mib(1 << 20, 'a');
    expect_engine_replies("たろう\n"_s + mib + "\nくそ\n"_s, "1 MiB line");
    expect_engine_replies(mib + "\nくそ\n"_s, "1 MiB name");
    std::string kana;
    while (kana.size() < (1 << 20)) kana += "あ";  // UTF-8 here; CP932 in the raw mode is another length
    expect_engine_replies("たろう\n" + kana + "\n" + kana + "\n", "1 MiB of kana");
}

TEST_F(BadInput, NulBytes)
{
    expect_engine_replies(std::string("\0\0た\0ろう\nく\0そ\n\0\0\nq\0\n\0y\n", 22), "NUL bytes");
}

TEST_F(BadInput, RandomBinary)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        std::string data(64 * 1024, '\0');
        // Without the console's control bytes, which the converted mode gives
        // their terminal meaning even when the user's own line echoes them.
        for (char& c : data)
            do c = static_cast<char>(random() % 256);
            while (c == '\x1b' || c == '\x0c' || c == '\x1e');
        // More line ends than chance gives, so that there are many turns.
        for (std::size_t i = 0; i < data.size(); i += 1 + random() % 40) data[i] = '\n';
        expect_engine_replies(data, "random binary");
    }
}

TEST_F(BadInput, InvalidUtf8AndCutCharacters)
{
    expect_engine_replies("たろう\n\xff\xfe\xfd\n\xe3\x81\n\xc0\xaf\n\xed\xa0\x80\nすき\xe3\n", "invalid UTF-8");
    expect_engine_replies("たろう\nく"_s + "\x82", "a lone lead byte at the end");
    expect_engine_replies("たろう\n\xe3\x81", "a cut UTF-8 sequence at the end");
}

TEST_F(BadInput, EndOfInputAtEachRead)
{
    for (const char* input : {"", "   \n\n", "たろう", "たろう\n", "たろう\nq", "たろう\nq\n", "たろう\nQ\nn"})
        expect_engine_replies(tests::recode(input, "UTF-8", "CP932"), input);
}

// A reader that goes away after the first bytes: the program ends, also when
// it was started with the broken pipe's signal ignored.
TEST_F(BadInput, AReaderThatGoesAwayEndsTheProgram)
{
    char path[] = "/tmp/bad-input-XXXXXX";
    int file = mkstemp(path);
    std::string lines = "たろう\n"_s;
    while (lines.size() < 8 * 1024 * 1024) lines += "くそ\n"_s;
    ASSERT_EQ(write(file, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    for (const Program& p : programs) {
        for (bool ignore_sigpipe : {false, true}) {
            lseek(file, 0, SEEK_SET);
            int out[2];
            ASSERT_EQ(pipe(out), 0);
            pid_t child = fork();
            if (child == 0) {
                if (ignore_sigpipe) signal(SIGPIPE, SIG_IGN);
                dup2(file, 0);
                dup2(out[1], 1);
                close(out[0]);
                setenv("LC_ALL", "C.UTF-8", 1);
                std::string program = tests::program_path(p.variable);
                execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            close(out[1]);
            char some[100];
            ASSERT_GT(read(out[0], some, sizeof some), 0);
            close(out[0]);
            int status = 0;
            EXPECT_TRUE(ended_in_time(child, status)) << p.name << " went on writing to nobody";
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << p.name << " " << status;
        }
    }
    close(file);
    unlink(path);
}

// Standard output on a full disk: every write fails, and the conversation
// still runs to its end.
TEST_F(BadInput, StandardOutputOnAFullDisk)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    for (const Program& p : programs) {
        for (const char* locale : {"ja_JP.SJIS", "C.UTF-8"}) {
            char path[] = "/tmp/bad-input-XXXXXX";
            int file = mkstemp(path);
            std::string input = "たろう\nすき\nq\ny\n"_s;
            if (std::string(locale) == "C.UTF-8") input = "たろう\nすき\nq\ny\n";
            ASSERT_EQ(write(file, input.data(), input.size()), static_cast<ssize_t>(input.size()));
            lseek(file, 0, SEEK_SET);
            pid_t child = fork();
            if (child == 0) {
                int full = open("/dev/full", O_WRONLY);
                dup2(file, 0);
                dup2(full, 1);
                setenv("LC_ALL", locale, 1);
                std::string program = tests::program_path(p.variable);
                execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            EXPECT_TRUE(ended_in_time(child, status)) << p.name << " hung";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << p.name << " " << locale << " " << status;
            close(file);
            unlink(path);
        }
    }
}

}  // namespace
