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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.hpp"
#include "personas/adult/script.hpp"
#include "net.hpp"
#include "run_program.hpp"
#include "tmux.hpp"

namespace {

using tests::connect_from;
using tests::connect_to;
using tests::free_port;
using tests::read_until;

// contrib/serve-tcp (or a copy of it at `script`) on `port`, serving the
// chatbot the tests run with the clock fixed, with `settings` (NAME=VALUE)
// in its environment; its standard error, the server's log, into `log`.
// The server and its conversations are a process group of their own.
struct ServeTcp {
    std::vector<std::string> settings;
    std::string script = SOURCE_DIR "/contrib/serve-tcp";
    std::string path;  // PATH; by default the tested chatbot's folder first
    std::string log = "/dev/null";
};

pid_t start_server(int port, const ServeTcp& how = {})
{
    pid_t server = fork();
    if (server == 0) {
        setpgid(0, 0);
        std::string program = tests::program_path("CHATBOT");
        std::string path = how.path.empty() ? program.substr(0, program.rfind('/')) + ":/usr/bin:/bin" : how.path;
        setenv("PATH", path.c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TZ", "UTC", 1);
        setenv("FAKETIME", "2026-12-20 12:34:56", 1);
        setenv("LD_PRELOAD", tests::faketime_library().c_str(), 1);
        for (const std::string& s : how.settings) putenv(const_cast<char*>(s.c_str()));
        int log = open(how.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(log, 2);
        std::string port_text = std::to_string(port);
        execl("/bin/sh", "sh", how.script.c_str(), "chatbot", port_text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(server, server);
    return server;
}

// The same, once it listens.
pid_t start_listening_server(int port, const ServeTcp& how = {})
{
    const pid_t server = start_server(port, how);
    // Thirty seconds at most: a sanitized build's first start on a busy
    // machine may take longer than one try's five.
    int probe = -1;
    for (int tries = 0; tries < 6 && probe < 0; ++tries) probe = connect_to(port);
    EXPECT_GE(probe, 0) << "serve-tcp did not listen on port " << port;
    if (probe >= 0) close(probe);
    return server;
}

// The server and every conversation it started, as when its machine dies.
void stop_server(pid_t server)
{
    kill(-server, SIGKILL);
    waitpid(server, nullptr, 0);
}

// What arrives until the peer closes (ten seconds at most).
std::string read_to_end(int s)
{
    std::string got;
    std::size_t seen = 0;
    while (read_until(s, got, seen, "\x01")) {
    }
    return got;
}

// The engine's conversation of these UTF-8 lines, as a UTF-8 client gets it.
std::string conversation_of(const std::string& utf8_input)
{
    return tests::converted_stream(
        tests::converse(personas::adult::script, tests::recode(utf8_input, "UTF-8", "CP932"), 34, 56).output);
}

// The busy line of serve-tcp, as a client of either kind gets it.
const std::string busy_line =
    "申し訳ありません。ただいま混み合っています。しばらくしてから、またどうぞ。 (The server is busy; please try again later.)";

class Serving : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (tests::faketime_library().empty() || system("command -v tcpsvd >/dev/null") != 0 ||
            system("command -v socat >/dev/null") != 0)
            GTEST_SKIP() << "ipsvd (tcpsvd), socat or libfaketime is not installed";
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
// over, every one of them gets its whole conversation, none a reset: those
// beyond the 32 at once wait in the backlog for their turn.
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
            // Each from an address of its own, as many users are.
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(0x7F000100u + static_cast<std::uint32_t>(k + 1));  // 127.0.1.k+1
            bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from);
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

// The processes a server has started: its conversations.
std::vector<pid_t> conversations_of(pid_t server)
{
    std::vector<pid_t> children;
    std::istringstream in(tests::read_file("/proc/" + std::to_string(server) + "/task/" + std::to_string(server) + "/children"));
    for (pid_t pid; in >> pid;) children.push_back(pid);
    return children;
}

// Every conversation runs with the idle limit, 600 seconds unless the
// server was given another, and is the program itself, on its own; a client
// that never types is cut at the limit.
TEST_F(Serving, EveryConversationHasTheIdleLimitAndASilentClientIsCut)
{
    for (const char* idle : {"", "2"}) {
        const int port = free_port();
        ServeTcp how;
        if (*idle) how.settings = {std::string("CHATTERBOTS_IDLE=") + idle};
        pid_t server = start_listening_server(port, how);
        int s = connect_to(port);
        ASSERT_GE(s, 0);
        std::string got;
        std::size_t seen = 0;
        ASSERT_TRUE(read_until(s, got, seen, "]] "));
        const auto greeted = std::chrono::steady_clock::now();
        // The probe's conversation, which start_listening_server's connection began, ends by itself.
        std::vector<pid_t> children = conversations_of(server);
        for (int i = 0; i < 200 && children.size() > 1; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            children = conversations_of(server);
        }
        ASSERT_EQ(children.size(), 1u);
        std::string environment = tests::read_file("/proc/" + std::to_string(children[0]) + "/environ");
        const std::string want = std::string("CHATTERBOTS_IDLE=") + (*idle ? idle : "600");
        EXPECT_NE(("\0" + environment).find("\0" + want + '\0'), std::string::npos) << idle;
        EXPECT_EQ(conversations_of(children[0]).size(), 0u);  // no process of its own besides the program
        EXPECT_EQ(tests::read_file("/proc/" + std::to_string(children[0]) + "/comm"), "chatbot\n");
        if (*idle) {
            EXPECT_FALSE(read_until(s, got, seen, "\x01"));
            const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - greeted).count();
            EXPECT_GT(waited, 1.5);
            EXPECT_LT(waited, 8);
            EXPECT_EQ(got, conversation_of(""));  // the end of input's end: the row ended
        }
        close(s);
        stop_server(server);
    }
}

// Four conversations at once from one address; the fifth from it is told
// in one line that the server is busy, in the clients' codeset, and closed,
// while another address is still served.
TEST_F(Serving, TheFifthConnectionFromOneAddressIsToldTheServerIsBusy)
{
    struct Case {
        const char* locale;
        std::string busy;
    };
    const Case cases[] = {
        {"C.UTF-8", busy_line + "\n"},
        {"ja_JP.SJIS", tests::recode(busy_line, "UTF-8", "CP932") + "\r\n"},
    };
    for (const Case& c : cases) {
        const int port = free_port();
        ServeTcp how;
        how.settings = {std::string("LC_ALL=") + c.locale};
        pid_t server = start_listening_server(port, how);
        std::vector<int> four;
        for (int k = 0; k < 4; ++k) {
            four.push_back(connect_from("127.0.0.2", port));
            std::string got;
            std::size_t seen = 0;
            EXPECT_TRUE(read_until(four.back(), got, seen, "]] ")) << c.locale << " " << k;
        }
        int fifth = connect_from("127.0.0.2", port);
        ASSERT_GE(fifth, 0);
        EXPECT_EQ(read_to_end(fifth), c.busy) << c.locale;
        close(fifth);
        int other = connect_from("127.0.0.3", port);
        std::string got;
        std::size_t seen = 0;
        EXPECT_TRUE(read_until(other, got, seen, "]] ")) << c.locale;
        close(other);
        for (int s : four) close(s);
        stop_server(server);
    }
}

// A checkout anywhere serves, a folder with a space in its name too, with
// the programs built in it.
TEST_F(Serving, ACheckoutWhosePathHasASpaceServes)
{
    char scratch[] = "/tmp/chatterbots-serve-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string root = std::string(scratch) + "/my chatbots";
    tests::shell_output("mkdir -p '" + root + "/contrib' '" + root + "/build' && cp " SOURCE_DIR "/contrib/serve-tcp '" + root +
                        "/contrib/' && cp " + tests::program_path("CHATBOT") + " '" + root + "/build/'");
    const int port = free_port();
    ServeTcp how;
    how.script = root + "/contrib/serve-tcp";
    how.path = "/usr/bin:/bin";
    pid_t server = start_listening_server(port, how);
    int s = connect_to(port);
    ASSERT_GE(s, 0);
    const std::string input = "たろう\nすきだよ\nq\ny\n";
    ASSERT_EQ(write(s, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    EXPECT_EQ(read_to_end(s), conversation_of(input));
    close(s);
    stop_server(server);
    tests::shell_output(std::string("rm -rf ") + scratch);
}

// serve-tcp does not start on an idle limit the program would refuse: the
// program's own line, status 2, and nothing listens.
TEST_F(Serving, ABadIdleLimitKeepsTheServerFromStarting)
{
    // The programs of this build, wherever it is.
    const std::string path = "PATH=" + tests::program_path("CHATBOT").substr(0, tests::program_path("CHATBOT").rfind('/')) +
                             ":/usr/bin:/bin ";
    const std::string command = "CHATTERBOTS_IDLE='600\r' " + path + "sh " SOURCE_DIR "/contrib/serve-tcp chatbot " +
                                std::to_string(free_port()) + " 2>&1; echo \"status $?\"";
    EXPECT_EQ(tests::shell_output(command),
              "chatbot: CHATTERBOTS_IDLE is \"600\\x0D\", not a whole number of seconds such as 600\nstatus 2\n");
    EXPECT_EQ(tests::shell_output("CHATTERBOTS_PER_ADDRESS=four " + path + "sh " SOURCE_DIR
                                  "/contrib/serve-tcp chatbot 1 2>&1; echo \"status $?\""),
              "serve-tcp: CHATTERBOTS_PER_ADDRESS is \"four\", not a whole number\nstatus 2\n");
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

// HAProxy with the committed configuration in front of three machines'
// worth of contrib/serve-tcp (set, as the configuration says, for a
// balancer's one address), its addresses made this machine's loopback
// ones; stopped, with the machines, when it goes.
class Balancer : public Serving {
protected:
    void SetUp() override
    {
        Serving::SetUp();
        if (IsSkipped()) return;
        if (system("command -v haproxy >/dev/null") != 0) GTEST_SKIP() << "haproxy is not installed";
        front_ = free_port();
        char scratch[] = "/tmp/chatterbots-haproxy-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        folder_ = scratch;
        const std::string config = folder_ + "/haproxy.cfg";
        stats_ = folder_ + "/stats.sock";
        std::string sed = "sed -e 's|bind 127.0.0.1:7000|bind 127.0.0.1:" + std::to_string(front_) + "|' -e 's|^global$|global\\n    stats socket " +
                          stats_ + "|'";
        ServeTcp how;
        how.settings = {"CHATTERBOTS_PER_ADDRESS=0"};
        for (int m = 1; m <= 3; ++m) {
            const int port = free_port();
            sed += " -e 's|192.0.2.1" + std::to_string(m) + ":7000|127.0.0.1:" + std::to_string(port) + "|'";
            machines_.push_back(start_listening_server(port, how));
        }
        sed += " " SOURCE_DIR "/contrib/haproxy/chatbot.cfg > " + config;
        ASSERT_EQ(system(sed.c_str()), 0) << sed;
        ASSERT_EQ(system(("haproxy -q -c -f " + config).c_str()), 0);
        balancer_ = fork();
        if (balancer_ == 0) {
            execlp("haproxy", "haproxy", "-q", "-db", "-f", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500 && !(up("machine1") && up("machine2") && up("machine3")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    void TearDown() override
    {
        if (balancer_ > 0) {
            kill(balancer_, SIGTERM);
            waitpid(balancer_, nullptr, 0);
        }
        for (pid_t m : machines_) stop_server(m);
        if (!folder_.empty()) system(("rm -rf " + folder_).c_str());
    }

    // HAProxy's "show stat", a CSV table.
    std::string stat() const
    {
        return tests::shell_output("echo 'show stat' | socat - UNIX-CONNECT:" + stats_ + " 2>/dev/null");
    }

    // Whether the balancer takes `machine` to be up (a first check pending, or
    // one failed, is "UP 1/2": still up).
    bool up(const char* machine) const
    {
        const std::string table = stat();
        std::size_t at = table.find(std::string("machines,") + machine + ",");
        return at != std::string::npos && table.substr(at, table.find('\n', at) - at).find(",UP") != std::string::npos;
    }

    // Field `n` of `machine`'s row of "show stat" (7: the sessions it has
    // had; 17: its status; 45: the errors the traffic met).
    std::string stat_field(const std::string& table, const char* machine, int n) const
    {
        const std::size_t at = table.find(std::string("machines,") + machine + ",");
        if (at == std::string::npos) return "";
        const std::string row = table.substr(at, table.find('\n', at) - at);
        std::size_t i = 0;
        for (int field = 0; i < row.size() && field < n; ++i) field += row[i] == ',';
        return row.substr(i, row.find(',', i) - i);
    }

    // A user's conversation from `source`, a line every 300 ms: what came back.
    std::string converse_through(const std::string& source, const std::string& name) const
    {
        int s = connect_from(source.c_str(), front_);
        if (s < 0) return "";
        std::string got;
        std::size_t seen = 0;
        for (std::string line : {name, std::string("そうかな"), std::string("q"), std::string("y")}) {
            if (!read_until(s, got, seen, "]]")) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            line += "\n";
            if (write(s, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
        }
        got += read_to_end(s);
        close(s);
        return got;
    }

    int front_ = 0;
    std::string folder_, stats_;
    std::vector<pid_t> machines_;
    pid_t balancer_ = -1;
};

// Users arrive every 10 ms, one from each address; a third of the way in,
// one machine dies with its conversations.  The others' conversations all
// finish, and every user who came after is served whole, though the health
// checks have not noticed: the balancer takes a refused connection to
// another machine, and the dead one out.
TEST_F(Balancer, AMachineThatDiesLosesNoNewUser)
{
    constexpr std::size_t users = 90, dies_at = 30;
    std::vector<std::string> got(users);
    std::vector<std::thread> clients;
    for (std::size_t k = 0; k < users; ++k) {
        if (k == dies_at) stop_server(machines_[1]);
        clients.emplace_back([&, k] { got[k] = converse_through("127.0.2." + std::to_string(k + 1), "user" + std::to_string(k)); });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (std::thread& c : clients) c.join();
    // Taken out by the users' refused connections (HAProxy's "hanafail"),
    // not by the checks.  Its last check's status would not tell: a check of
    // the machine once it is down fails too, and a slow run lasts past the
    // first.
    const std::string after = stat();
    EXPECT_EQ(stat_field(after, "machine2", 17), "DOWN") << after;
    EXPECT_GE(std::atoi(stat_field(after, "machine2", 45).c_str()), 1) << "the checks noticed: the test tried nothing\n" << after;

    int whole_before = 0;
    for (std::size_t k = 0; k < users; ++k) {
        const bool whole = got[k] == conversation_of("user" + std::to_string(k) + "\nそうかな\nq\ny\n");
        if (k >= dies_at)
            EXPECT_TRUE(whole) << "user " << k << " came after the machine died and got " << got[k].size() << " bytes";
        else
            whole_before += whole;
    }
    // Those the dead machine held ended with it; the others' did not.
    EXPECT_GE(whole_before, dies_at / 2);
    // Both living machines took a share.
    const std::string counts = stat();
    for (const char* machine : {"machine1", "machine3"}) EXPECT_GT(std::atoi(stat_field(counts, machine, 7).c_str()), 20) << counts;
}

// One client address holds four conversations at once; its fifth and sixth
// connections are closed at once, and another address is still served.
TEST_F(Balancer, OneClientCannotTakeEveryPlace)
{
    std::vector<int> held;
    for (int k = 0; k < 4; ++k) {
        held.push_back(connect_from("127.0.0.9", front_));
        std::string got;
        std::size_t seen = 0;
        EXPECT_TRUE(read_until(held.back(), got, seen, "]] ")) << k;
    }
    for (int k = 0; k < 2; ++k) {
        int s = connect_from("127.0.0.9", front_);
        EXPECT_EQ(read_to_end(s), "") << k;
        close(s);
    }
    EXPECT_EQ(converse_through("127.0.0.10", "taro"), conversation_of("taro\nそうかな\nq\ny\n"));
    for (int s : held) close(s);
}

}  // namespace
