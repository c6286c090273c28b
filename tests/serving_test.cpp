// chatbot served over TCP by contrib/serve-tcp: a client on loopback holds
// a whole conversation line by line, each line sent only once the reply and
// the prompt have arrived, and sees the connection close after the
// farewell; a client that sends all its lines and half-closes gets every
// reply.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "run_program.hpp"

namespace {

int free_port()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

// A connection to the port; with `receive_buffer`, a client that takes its
// data slowly: what it has not read soon fills the connection.
int connect_to(int port, int receive_buffer = 0)
{
    for (int attempt = 0; attempt < 250; ++attempt) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        if (receive_buffer > 0) setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
        close(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// Reads until `text` has arrived after `from`, or the peer closes (false).
bool read_until(int s, std::string& got, std::size_t& from, const std::string& text)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::size_t at = got.find(text, from); !text.empty() && at != std::string::npos) {
            from = at + text.size();
            return true;
        }
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(s, buffer, sizeof buffer);
        if (n <= 0) return false;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return false;
}

// contrib/serve-tcp on `port`, serving the chatbot the tests run, with the
// clock fixed.
pid_t start_server(int port)
{
    pid_t server = fork();
    if (server == 0) {
        std::string program = tests::program_path("CHATBOT");
        std::string path = program.substr(0, program.rfind('/')) + ":/usr/bin:/bin";
        setenv("PATH", path.c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TZ", "UTC", 1);
        setenv("FAKETIME", "2026-12-20 12:34:56", 1);
        setenv("LD_PRELOAD", tests::faketime_library().c_str(), 1);
        std::string port_text = std::to_string(port);
        execl("/bin/sh", "sh", SOURCE_DIR "/contrib/serve-tcp", "chatbot", port_text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return server;
}

void stop_server(pid_t server)
{
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

class Serving : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (tests::faketime_library().empty() || system("command -v socat >/dev/null") != 0)
            GTEST_SKIP() << "socat or libfaketime is not installed";
    }
};

TEST_F(Serving, AConversationOverTcp)
{
    const int port = free_port();
    pid_t server = start_server(port);
    int s = connect_to(port);
    ASSERT_GE(s, 0);

    const std::vector<std::string> lines = {"たろう", "くそ", "", "すきだよ", "q", "n", "そうかな", "Q", "y"};
    std::string got;
    std::size_t seen = 0;
    bool replied = true;
    for (const std::string& line : lines) {
        // Every reply and its prompt ("]] ", or "]]" after the quit question) first.
        replied = read_until(s, got, seen, "]]");
        if (!replied) break;
        std::string sent = line + "\n";
        ASSERT_EQ(write(s, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    }
    EXPECT_TRUE(replied) << "a reply did not arrive: " << got.substr(got.size() > 200 ? got.size() - 200 : 0);
    // After the farewell the connection closes.
    EXPECT_FALSE(read_until(s, got, seen, ""));
    close(s);
    stop_server(server);

    std::string cp932;
    for (const std::string& line : {"たろう"_s, "くそ"_s, ""_s, "すきだよ"_s, "q"_s, "n"_s, "そうかな"_s, "Q"_s, "y"_s})
        cp932 += line + "\n";
    tests::Outcome want = tests::converse(personas::adult::script, cp932, 34, 56);
    ASSERT_EQ(want.status, 1);
    EXPECT_EQ(got, tests::converted_stream(want.output));
}

// Every line at once, then the client's half of the connection closed: the
// whole conversation comes back, the prompt after every one of its lines.
TEST_F(Serving, AHalfClosingClientGetsEveryReply)
{
    const int port = free_port();
    pid_t server = start_server(port);
    int s = connect_to(port, 4096);
    ASSERT_GE(s, 0);
    // Lines that get idle remarks: the flood among them makes megabytes of
    // replies, more than the connection holds while the client waits.
    std::string input = "たろう\n";
    for (int i = 1; i < 5000; ++i) input += "ほげ\n";
    // As a client such as nc does: everything sent first, the replies read
    // only after a while, so they wait in the connection meanwhile.
    for (std::size_t done = 0; done < input.size();) {
        ssize_t n = write(s, input.data() + done, input.size() - done);
        ASSERT_GT(n, 0);
        done += static_cast<std::size_t>(n);
    }
    shutdown(s, SHUT_WR);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::string got;
    std::size_t seen = 0;
    while (read_until(s, got, seen, "\x01")) {
    }
    close(s);
    stop_server(server);
    tests::Outcome want = tests::converse(personas::adult::script, tests::recode(input, "UTF-8", "CP932"), 34, 56);
    std::size_t prompts = 0;
    for (std::size_t at = got.find("]] "); at != std::string::npos; at = got.find("]] ", at + 1)) ++prompts;
    EXPECT_EQ(prompts, 5001u);
    EXPECT_TRUE(got == tests::converted_stream(want.output)) << got.size() << " bytes of " << want.output.size();
}

// The units as committed: systemd takes them, the service is sandboxed
// below an exposure of 2, the socket listens on loopback only, and a
// goodbye is no failure.
TEST(Units, TheSystemdUnitsAreSoundAndHardened)
{
    if (system("command -v systemd-analyze >/dev/null") != 0) GTEST_SKIP() << "systemd-analyze is not installed";
    int status = system(("sh " SOURCE_DIR "/tests/units_test.sh " SOURCE_DIR "/contrib/systemd " +
                         tests::program_path("CHATBOT")).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
