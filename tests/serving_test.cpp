// chatbot served over TCP by socat, as contrib/serve-tcp does: a client on
// loopback holds a whole conversation line by line, each line sent only once
// the reply and the prompt have arrived, and sees the connection close after
// the farewell.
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

int connect_to(int port)
{
    for (int attempt = 0; attempt < 250; ++attempt) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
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

TEST(Serving, AConversationOverTcpBehindSocat)
{
    if (tests::faketime_library().empty() || system("command -v socat >/dev/null") != 0)
        GTEST_SKIP() << "socat or libfaketime is not installed";
    const int port = free_port();
    const std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork";
    // As contrib/serve-tcp does: socat drops the last output of a child that
    // exits with an error, so a shell turns status 1 into 0.
    const std::string exec = "SYSTEM:" + tests::program_path("CHATBOT") + "; exit 0";
    pid_t socat = fork();
    if (socat == 0) {
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TZ", "UTC", 1);
        setenv("FAKETIME", "2026-12-20 12:34:56", 1);
        setenv("LD_PRELOAD", tests::faketime_library().c_str(), 1);
        execlp("socat", "socat", listen.c_str(), exec.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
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
    kill(socat, SIGTERM);
    waitpid(socat, nullptr, 0);

    std::string cp932;
    for (const std::string& line : {"たろう"_s, "くそ"_s, ""_s, "すきだよ"_s, "q"_s, "n"_s, "そうかな"_s, "Q"_s, "y"_s})
        cp932 += line + "\n";
    tests::Outcome want = tests::converse(personas::adult::script, cp932, 34, 56);
    ASSERT_EQ(want.status, 1);
    EXPECT_EQ(got, tests::converted_stream(want.output));
}

}  // namespace
