// chatbot served over TCP by contrib/serve-tcp: a client on loopback holds
// a whole conversation line by line, each line sent only once the reply and
// the prompt have arrived, and sees the connection close after the
// farewell; a client that sends all its lines and half-closes gets every
// reply.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/ioctl.h>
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
#include "net.hpp"
#include "run_program.hpp"

namespace {

using tests::connect_to;
using tests::free_port;
using tests::read_until;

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

// The same, once it listens.
pid_t start_listening_server(int port)
{
    const pid_t server = start_server(port);
    const int probe = connect_to(port);
    if (probe >= 0) close(probe);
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
    // Unread replies fill the connection: what waits in it stops growing.
    for (int waiting = -1, before = -2, i = 0; i < 500 && (waiting <= 0 || waiting != before); ++i) {
        before = waiting;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ioctl(s, FIONREAD, &waiting);
    }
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

// Bursts: 200 clients connect at once, each sends all its lines and
// half-closes in its first segments, as a script with nc does; five times
// over, every one of them gets its whole conversation, none a reset.
TEST_F(Serving, BurstsOfHalfClosingClientsLoseNothing)
{
    const int port = free_port();
    pid_t server = start_listening_server(port);
    const std::string input = "たろう\nすきだよ\nq\ny\n";
    const std::string want = tests::converted_stream(
        tests::converse(personas::adult::script, tests::recode(input, "UTF-8", "CP932"), 34, 56).output);
    constexpr int clients = 200;
    for (int round = 0; round < 5; ++round) {
        // All of them at once: connects that do not wait, each client's
        // lines and its half-close sent the moment it is connected.
        std::vector<int> sockets;
        std::vector<pollfd> connecting;
        for (int k = 0; k < clients; ++k) {
            int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<std::uint16_t>(port));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
            sockets.push_back(s);
            connecting.push_back({s, POLLOUT, 0});
        }
        for (std::size_t left = connecting.size(); left > 0 && poll(connecting.data(), connecting.size(), 10000) > 0;)
            for (pollfd& p : connecting) {
                if (p.fd < 0 || !p.revents) continue;
                EXPECT_EQ(write(p.fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
                shutdown(p.fd, SHUT_WR);
                fcntl(p.fd, F_SETFL, 0);
                p.fd = -1;
                --left;
            }
        int whole = 0;
        for (int s : sockets) {
            std::string got;
            std::size_t seen = 0;
            while (read_until(s, got, seen, "\x01")) {
            }
            whole += got == want;
            close(s);
        }
        EXPECT_EQ(whole, clients) << "round " << round;
    }
    stop_server(server);
}

// The client the README gives, in a terminal as a person runs it: it holds
// the conversation and ends with it, after the farewell.
TEST_F(Serving, TheReadmesClientEndsWithTheConversation)
{
    const int port = free_port();
    pid_t server = start_listening_server(port);
    tests::Launch l;
    l.program = "/usr/bin/socat";
    l.arguments = {"-", "TCP:localhost:" + std::to_string(port)};  // socat - TCP:localhost:7000
    l.fixed_clock = false;
    l.locale = "C.UTF-8";
    l.terminal = true;
    l.terminal_raw_output = false;
    const auto began = std::chrono::steady_clock::now();
    // Typed ahead, and no end of input after them: the conversation's end ends it.
    tests::Result run = tests::run_typed(l, "たろう\rすきだよ\rq\ry\r", "]]");
    stop_server(server);
    EXPECT_FALSE(run.stalled) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("(^^)/"), std::string::npos) << run.output;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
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

// HAProxy in front of two machines' worth of contrib/serve-tcp, with the
// committed configuration: 100 conversations at once through it, each the
// engine's own with its own name, spread over both; nothing left running.
TEST_F(Serving, ABalancerSpreadsConversationsOverTwoServers)
{
    if (system("command -v haproxy >/dev/null") != 0) GTEST_SKIP() << "haproxy is not installed";
    const int front = free_port(), back1 = free_port(), back2 = free_port();
    char scratch[] = "/tmp/chatterbots-haproxy-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string folder = scratch, config = folder + "/haproxy.cfg", stats = folder + "/stats.sock";
    // The committed configuration, its addresses made this machine's loopback ones.
    std::string sed = "sed -e 's|bind 127.0.0.1:7000|bind 127.0.0.1:" + std::to_string(front) + "|' -e 's|192.0.2.11:7000|127.0.0.1:" +
                      std::to_string(back1) + "|' -e 's|192.0.2.12:7000|127.0.0.1:" + std::to_string(back2) +
                      "|' -e 's|^global$|global\\n    stats socket " + stats + "|' " SOURCE_DIR "/contrib/haproxy/chatbot.cfg > " + config;
    ASSERT_EQ(system(sed.c_str()), 0) << sed;
    ASSERT_EQ(system(("haproxy -q -c -f " + config).c_str()), 0);
    pid_t server1 = start_server(back1), server2 = start_server(back2);
    int s1 = connect_to(back1), s2 = connect_to(back2);
    close(s1), close(s2);
    pid_t balancer = fork();
    if (balancer == 0) {
        execlp("haproxy", "haproxy", "-q", "-db", "-f", config.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    // Once the balancer has found both machines up.
    auto stat = [&] {
        std::string out;
        if (std::FILE* p = popen(("echo 'show stat' | socat - UNIX-CONNECT:" + stats + " 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            pclose(p);
        }
        return out;
    };
    auto up = [](const std::string& table, const char* machine) {
        std::size_t at = table.find(std::string("machines,") + machine + ",");
        return at != std::string::npos && table.substr(at, table.find('\n', at) - at).find(",UP,") != std::string::npos;
    };
    for (int i = 0; i < 500 && !(up(stat(), "machine1") && up(stat(), "machine2")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    constexpr std::size_t conversations = 100;
    std::vector<std::string> got(conversations);
    std::vector<std::thread> clients;
    for (std::size_t k = 0; k < conversations; ++k)
        clients.emplace_back([&, k] {
            int s = connect_to(front);
            if (s < 0) return;
            std::size_t seen = 0;
            for (std::string line : {"user" + std::to_string(k), std::string("そうかな"), std::string("q"), std::string("y")}) {
                if (!read_until(s, got[k], seen, "]]")) break;
                line += "\n";
                if (write(s, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
            }
            while (read_until(s, got[k], seen, "\x01")) {
            }
            close(s);
        });
    for (std::thread& c : clients) c.join();

    // Both servers took a share, as the balancer counts them.
    std::string counts = stat();
    kill(balancer, SIGTERM);
    waitpid(balancer, nullptr, 0);
    stop_server(server1);
    stop_server(server2);
    EXPECT_NE(kill(server1, 0), 0);
    EXPECT_NE(kill(server2, 0), 0);
    system(("rm -rf " + folder).c_str());

    for (std::size_t k = 0; k < conversations; ++k) {
        std::string input = "user" + std::to_string(k) + "\n" + std::string("そうかな\nq\ny\n"_s);
        tests::Outcome want = tests::converse(personas::adult::script, input, 34, 56);
        EXPECT_EQ(got[k], tests::converted_stream(want.output)) << "conversation " << k;
    }
    // "show stat" is CSV: proxy name, server name, ..., the 8th field the sessions it has had.
    for (const char* machine : {"machine1", "machine2"}) {
        std::size_t at = counts.find(std::string("machines,") + machine + ",");
        ASSERT_NE(at, std::string::npos) << counts;
        std::string row = counts.substr(at, counts.find('\n', at) - at);
        int field = 0;
        std::size_t i = 0;
        for (; i < row.size() && field < 7; ++i) field += row[i] == ',';
        int sessions = std::atoi(row.c_str() + i);
        EXPECT_GT(sessions, 10) << machine << ": " << row;
    }
}

}  // namespace
