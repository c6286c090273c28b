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

#include "terminal/input.hpp"
#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "programs.hpp"
#include "run_program.hpp"

namespace {

using tests::Program;
const Program programs[] = {tests::chatbot, tests::babybot};

// A CR directly before an LF is not part of the data.
std::string text_mode_input(std::string s)
{
    for (std::size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
    return s;
}

// What the engine sees of bytes typed on a UTF-8 terminal.
std::string as_cp932(const std::string& utf8)
{
    terminal::TerminalSettings settings;
    terminal::InputConverter converter;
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

// --- The streams at fault ------------------------------------------------------

// Runs a program with its three standard streams as given (-1: closed) and
// gives its wait status, or -1 when it did not end in time.  The clock is
// fixed unless a stream is closed: libfaketime would take the free number.
int run_with_streams(const Program& p, const char* locale, int in, int out, int err)
{
    const bool fixed_clock = in >= 0 && out >= 0 && err >= 0;
    pid_t child = fork();
    if (child == 0) {
        for (int target = 0; target < 3; ++target) {
            int fd = target == 0 ? in : target == 1 ? out : err;
            if (fd < 0)
                close(target);
            else if (fd != target)
                dup2(fd, target);
        }
        for (int fd = 3; fd < 64; ++fd) close(fd);
        setenv("LC_ALL", locale, 1);
        setenv("TZ", "UTC", 1);
        if (fixed_clock) {
            setenv("FAKETIME", "2026-12-20 12:34:56", 1);
            setenv("LD_PRELOAD", tests::faketime_library().c_str(), 1);
        }
        std::string program = tests::program_path(p.variable);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return ended_in_time(child, status) ? status : -1;
}

std::string read_all(int fd)
{
    std::string s;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) s.append(buffer, static_cast<std::size_t>(n));
    return s;
}

// A file holding `text`, open for reading from its start.
int file_with(const std::string& text)
{
    char path[] = "/tmp/bad-input-XXXXXX";
    int fd = mkstemp(path);
    unlink(path);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Output that cannot be written: the conversation still runs to its end,
// the failure is told once on standard error, and the status is 2.
TEST_F(BadInput, AnOutputThatCannotBeWrittenIsToldAndGivesStatusTwo)
{
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {{"/dev/full", "No space left on device"}, {"closed", "Bad file descriptor"}};
    for (const Program& p : programs) {
        for (const char* locale : {"ja_JP.SJIS", "C.UTF-8"}) {
            for (const Case& c : cases) {
                if (c.name == std::string("/dev/full") && access("/dev/full", W_OK) != 0) continue;
                std::string input = std::string(locale) == "C.UTF-8" ? "たろう\nすき\nq\ny\n" : "たろう\nすき\nq\ny\n"_s;
                int in = file_with(input);
                int out = c.name == std::string("closed") ? -1 : open(c.name, O_WRONLY);
                int err[2];
                ASSERT_EQ(pipe(err), 0);
                int status = run_with_streams(p, locale, in, out, err[1]);
                close(err[1]);
                std::string said = read_all(err[0]);
                close(err[0]);
                close(in);
                if (out >= 0) close(out);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << p.name << " " << c.name << " " << status;
                EXPECT_EQ(said, std::string(p.name) + ": write error: " + c.reason + "\n") << p.name << " " << c.name;
            }
        }
    }
}

// Streams set not to block by whoever started the program: input that comes
// late is waited for, and a slow reader loses nothing.
TEST_F(BadInput, StreamsThatDoNotBlockLoseNothing)
{
    const Program& p = programs[0];
    // Late input: nothing for a while on a non-blocking pipe, then the lines.
    {
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        fcntl(in[0], F_SETFL, O_NONBLOCK);
        std::string input = "たろう\nすき\nq\ny\n"_s;
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
            close(in[1]);
        });
        std::string got;
        std::thread reader([&] { got = read_all(out[0]); });
        int status = run_with_streams(p, "ja_JP.SJIS", in[0], out[1], 2);
        close(in[0]);
        close(out[1]);
        late.join();
        reader.join();
        close(out[0]);
        tests::Outcome want = tests::converse(*p.script, input, 34, 56);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == want.status) << status;
        EXPECT_EQ(got, tests::raw_stream(want.output));
    }
    // A slow reader of a non-blocking pipe: every byte of a ten-megabyte conversation.
    {
        std::string input = "たろう\n"_s;
        const std::string line = "私は"_s + std::string(250, 'x') + "\n";
        while (input.size() < 10'000'000) input += line;
        input += "q\ny\n";
        int in = file_with(input);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        fcntl(out[1], F_SETFL, O_NONBLOCK);
        std::string got;
        std::thread reader([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            got = read_all(out[0]);
        });
        int status = run_with_streams(p, "ja_JP.SJIS", in, out[1], 2);
        close(out[1]);
        reader.join();
        close(out[0]);
        close(in);
        tests::Outcome want = tests::converse(*p.script, input, 34, 56);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == want.status) << status;
        EXPECT_EQ(got.size(), tests::raw_stream(want.output).size());
        EXPECT_TRUE(got == tests::raw_stream(want.output));
    }
}

}  // namespace
