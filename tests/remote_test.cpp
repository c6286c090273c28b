// Remote terminals as public services give them: a real sshd on a loopback
// port with contrib/ssh/chatterbots.conf and a real ssh client, and the
// telnet unit's daemon behind tcpsvd with a real telnet client in a
// pseudo-terminal.  Each daemon gives the program a pseudo-terminal, so its own
// line input runs; the replies must be the engine's for the lines typed.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.hpp"
#include "net.hpp"
#include "personas/adult/script.hpp"
#include "run_program.hpp"
#include "tmux.hpp"

namespace {

constexpr int minute = 34, second = 56;

// The idle limit the tests give the daemons' conversations, for the ten
// minutes of the committed configuration.
constexpr int idle_seconds = 3;

bool have(const char* command) { return !tests::shell_output(std::string("command -v ") + command).empty(); }

// A scratch folder anyone can read, holding a copy of chatbot and a script
// that runs it with the clock fixed, as a daemon would run it.
class Scratch {
public:
    Scratch()
    {
        char path[] = "/tmp/chatterbots-remote-XXXXXX";
        folder = mkdtemp(path) ? path : "";
        chmod(folder.c_str(), 0755);
        tests::shell_output("cp " + tests::program_path("CHATBOT") + " " + folder + "/chatbot");
        // A sanitized build's runtime options, which the daemons do not pass on.
        std::string options;
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) options += std::string(" ") + name + "='" + value + "'";
        std::ofstream(folder + "/run-chatbot") << "#!/bin/sh\nexec env TZ=UTC FAKETIME='2026-12-20 12:34:56' LD_PRELOAD="
                                              << tests::faketime_library() << options << " " << folder << "/chatbot\n";
        chmod((folder + "/run-chatbot").c_str(), 0755);
    }
    ~Scratch() { tests::shell_output("rm -rf " + folder); }
    std::string folder;
};

// `argv` as execv takes it, made before a fork: a child of a process with
// threads allocates nothing (see exec_child in run_program.cpp).
std::vector<char*> exec_arguments(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

pid_t spawn(const std::vector<std::string>& argv)
{
    const std::vector<char*> args = exec_arguments(argv);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid, int signal_number = SIGTERM)
{
    kill(pid, signal_number);
    waitpid(pid, nullptr, 0);
}

bool listening(int port)
{
    int s = tests::connect_to(port);
    if (s < 0) return false;
    close(s);
    return true;
}

// A client that connects and never types: everything it shows until the
// conversation ends, and how long that took (at most 30 seconds).
struct Silent {
    std::string output;
    double seconds;
};
Silent never_typing(const std::vector<std::string>& argv)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {"", 0};
    const auto began = std::chrono::steady_clock::now();
    const std::vector<char*> args = exec_arguments(argv);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0), dup2(out[1], 1), dup2(out[1], 2);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]), close(out[1]);
    Silent s{"", 0};
    const auto deadline = began + std::chrono::seconds(30);
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || poll(&p, 1, 100) < 0) break;
        if (!p.revents) continue;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        s.output.append(buffer, static_cast<std::size_t>(n));
    }
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    close(in[1]), close(out[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return s;
}

// Each reply of the engine's conversation of `lines`, in order, as a
// pseudo-terminal passes it on (LF as CR LF): all of them must be in
// `output`, one after the other.
void expect_replies_in_order(const std::string& output, const std::vector<std::string>& utf8_lines)
{
    std::string input;
    std::string previous = tests::converse(personas::adult::script, "", minute, second).output;
    std::size_t at = 0;
    for (const std::string& line : utf8_lines) {
        input += tests::recode(line, "UTF-8", "CP932") + "\n";
        tests::Outcome o = tests::converse(personas::adult::script, input, minute, second);
        std::size_t from = previous.size() - 1;  // the line end the end of input adds
        std::size_t end = o.status == 0 ? o.output.size() - 1 : o.output.size();
        std::string reply = tests::converted_stream(o.output.substr(from, end - from));
        for (std::size_t lf = reply.find('\n'); lf != std::string::npos; lf = reply.find('\n', lf + 2))
            reply.replace(lf, 1, "\r\n");
        std::size_t found = output.find(reply, at);
        ASSERT_NE(found, std::string::npos) << "no reply to " << line << ": wanted\n" << reply << "\nin\n" << output;
        at = found + reply.size();
        previous = o.output;
    }
}

// --- SSH ----------------------------------------------------------------------

class Ssh : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have("/usr/sbin/sshd") || !have("ssh") || !have("ssh-keygen"))
            GTEST_SKIP() << "openssh-server and openssh-client are not installed";
        if (geteuid() != 0) GTEST_SKIP() << "sshd and a throwaway account need root";
        if (tests::faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
        user_ = "chattest" + std::to_string(getpid() % 100000);
        const std::string& d = scratch_.folder;
        // Tests running at once may hold the account files' lock for a moment.
        tests::shell_output("for i in 1 2 3 4 5 6 7 8 9 10; do useradd -M -d " + d + " -s /bin/sh -p '*' " + user_ +
                            " 2>/dev/null && break; sleep 0.3; done");
        tests::shell_output("ssh-keygen -q -t ed25519 -N '' -f " + d + "/host_key && ssh-keygen -q -t ed25519 -N '' -f " +
                            d + "/client_key && cp " + d + "/client_key.pub " + d + "/authorized_keys && chmod 644 " + d +
                            "/authorized_keys");
        // The fragment as committed, for this account and this chatbot.
        tests::shell_output("sed -e 's|^Match User chat,baby$|Match User " + user_ + "|' -e 's|^Match User chat$|Match User " +
                            user_ + "|' -e 's|ForceCommand exec /usr/games/chatbot|ForceCommand exec " + d + "/run-chatbot|' " +
                            "-e 's|CHATTERBOTS_IDLE=600|CHATTERBOTS_IDLE=" + std::to_string(idle_seconds) + "|' " +
                            SOURCE_DIR "/contrib/ssh/chatterbots.conf > " + d + "/fragment.conf");
        port_ = tests::free_port();
        std::ofstream(d + "/sshd_config") << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey " << d
                                          << "/host_key\nPidFile " << d << "/sshd.pid\nAuthorizedKeysFile " << d
                                          << "/authorized_keys\nStrictModes no\nUsePAM no\nInclude " << d
                                          << "/fragment.conf\n";
        mkdir("/run/sshd", 0755);
        sshd_ = spawn({"/usr/sbin/sshd", "-D", "-E", d + "/sshd.log", "-f", d + "/sshd_config"});
        for (int i = 0; i < 250 && !listening(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(listening(port_)) << "sshd did not start";
    }

    void TearDown() override
    {
        if (sshd_ > 0) stop(sshd_);
        if (!user_.empty())
            tests::shell_output("for i in 1 2 3 4 5 6 7 8 9 10; do userdel -f " + user_ + " 2>/dev/null && break; sleep 0.3; done");
    }

    // ssh with the test's key, and `more` options and arguments.
    std::vector<std::string> ssh(const std::vector<std::string>& more) const
    {
        std::vector<std::string> args = {"-F", "/dev/null", "-i", scratch_.folder + "/client_key",
                                         "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                                         "-o", "BatchMode=yes", "-o", "LogLevel=ERROR", "-p", std::to_string(port_)};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    tests::Result talk(const std::vector<std::string>& arguments, const std::vector<std::string>& lines)
    {
        tests::Launch l;
        l.program = "/usr/bin/ssh";
        l.arguments = arguments;
        l.fixed_clock = false;
        l.locale = "C.UTF-8";
        return tests::run_line_by_line(l, lines, "]]");
    }

    // A command with a time limit: its status and everything it said.
    std::pair<int, std::string> run(const std::vector<std::string>& arguments) const
    {
        std::string command = "timeout 20 ssh";
        for (const std::string& a : arguments) command += " '" + a + "'";
        std::string out = tests::shell_output(command + " </dev/null 2>&1; echo \"status $?\"");
        int status = -1;
        std::sscanf(out.c_str() + out.rfind("status "), "status %d", &status);
        return {status, out};
    }

    Scratch scratch_;
    std::string user_;
    int port_ = 0;
    pid_t sshd_ = -1;
};

TEST_F(Ssh, ALoginIsAConversationOnAPseudoTerminal)
{
    const std::vector<std::string> lines = {"たろう", "そうかな", "すきだよ", "何で？", "q", "y"};
    tests::Result run = talk(ssh({"-tt", "-o", "SetEnv=LANG=C.UTF-8", user_ + "@127.0.0.1"}), lines);
    EXPECT_FALSE(run.stalled);
    EXPECT_EQ(run.status, 1);  // the program's, passed on by ssh: the connection closed after the farewell
    expect_replies_in_order(run.output, lines);
    // The program's own line input echoed the name, on a terminal.
    EXPECT_NE(run.output.find("]] たろう\r\n"), std::string::npos);
}

TEST_F(Ssh, ACommandOnTheLineGetsTheConversationInstead)
{
    tests::Result run = talk(ssh({"-tt", user_ + "@127.0.0.1", "cat /etc/passwd"}), {"taro", "q", "y"});
    EXPECT_EQ(run.output.find("root:"), std::string::npos);
    EXPECT_NE(run.output.find("taro"), std::string::npos);
    EXPECT_EQ(run.status, 1);
}

// The fragment's idle limit (made 3 seconds here): a conversation nobody
// types into ends by itself, and the connection with it.  Meanwhile the
// login is sshd's and the program's processes, no shell left waiting.
TEST_F(Ssh, AConversationNobodyTypesIntoEndsByItself)
{
    std::vector<std::string> args = ssh({"-tt", "-o", "SetEnv=LANG=C.UTF-8", user_ + "@127.0.0.1"});
    args.insert(args.begin(), "/usr/bin/ssh");
    Silent s;
    std::thread client([&] { s = never_typing(args); });
    // Once the program runs: the account's processes, and the program's parent.
    std::string processes, parent;
    for (int i = 0; i < 200 && parent.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        parent = tests::shell_output("program=$(pgrep -o -u " + user_ + " -x chatbot) && ps -o comm= -p \"$(ps -o ppid= -p " +
                                     "\"$program\" | tr -d ' ')\" 2>/dev/null");
        if (!parent.empty()) processes = tests::shell_output("ps -o comm= -u " + user_);
    }
    client.join();
    EXPECT_NE(processes.find("chatbot\n"), std::string::npos) << processes;
    EXPECT_EQ(("\n" + processes).find("\nsh\n"), std::string::npos) << processes;
    EXPECT_EQ(parent, "sshd\n") << processes;
    EXPECT_NE(s.output.find("君の名は"), std::string::npos) << s.output;
    EXPECT_GE(s.seconds, idle_seconds - 0.5) << s.output;
    EXPECT_LT(s.seconds, idle_seconds + 10) << s.output;
}

// A rush: 100 logins within a second, each from an address of its own, and
// every one of them holds its conversation to the farewell.
TEST_F(Ssh, AHundredLoginsArrivingAtOnceAreAllServed)
{
    const std::string& d = scratch_.folder;
    std::string options;
    for (const std::string& a : ssh({"-T"})) options += " '" + a + "'";
    tests::shell_output("for k in $(seq 1 100); do printf 'user%s\\nq\\ny\\n' $k | timeout 60 ssh" + options + " -b 127.0.3.$k " + user_ +
                        "@127.0.0.1 > " + d + "/login.$k 2>&1 & done; wait");
    const std::string farewell = tests::converted_stream("by . ポルカ座の愉快な仲間たち"_s);
    int served = 0;
    std::string refused;
    for (int k = 1; k <= 100; ++k) {
        const std::string got = tests::read_file(d + "/login." + std::to_string(k));
        if (got.find(farewell) != std::string::npos) ++served;
        else if (refused.empty()) refused = got;
    }
    EXPECT_EQ(served, 100) << refused;
}

TEST_F(Ssh, EveryKindOfForwardingIsRefused)
{
    const std::string at = user_ + "@127.0.0.1", target = "127.0.0.1:" + std::to_string(port_);
    // Standard input and output forwarded to a port: refused at once.
    auto [w_status, w_said] = run(ssh({"-W", target, at}));
    EXPECT_NE(w_status, 0) << w_said;
    EXPECT_EQ(w_said.find("SSH-2.0"), std::string::npos) << w_said;
    // A port on the server's side: refused, and with ExitOnForwardFailure ssh gives up.
    const int remote = tests::free_port();
    auto [r_status, r_said] = run(ssh({"-N", "-o", "ExitOnForwardFailure=yes", "-R",
                                       "127.0.0.1:" + std::to_string(remote) + ":" + target, at}));
    EXPECT_EQ(r_status, 255) << r_said;
    EXPECT_FALSE(listening(remote));
    // A local port, plain (-L) and SOCKS (-D): the connection through it gets nothing of sshd's.
    for (const char* kind : {"-L", "-D"}) {
        const int local = tests::free_port();
        std::string forward = std::string(kind) == "-L" ? std::to_string(local) + ":" + target : std::to_string(local);
        std::vector<std::string> args = ssh({"-N", kind, forward, at});
        args.insert(args.begin(), "/usr/bin/ssh");
        pid_t client = spawn(args);
        for (int i = 0; i < 250 && !listening(local); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int s = tests::connect_to(local);
        ASSERT_GE(s, 0) << kind;
        if (std::string(kind) == "-D") {  // SOCKS 5: no authentication, then CONNECT 127.0.0.1:port
            const unsigned char hello[] = {5, 1, 0, 5, 1, 0, 1, 127, 0, 0, 1,
                                           static_cast<unsigned char>(port_ >> 8), static_cast<unsigned char>(port_)};
            ASSERT_EQ(write(s, hello, sizeof hello), static_cast<ssize_t>(sizeof hello));
        }
        // Whatever comes in two seconds: sshd would greet at once.
        std::string got;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2); std::chrono::steady_clock::now() < end;) {
            pollfd p{s, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buffer[256];
            ssize_t n = read(s, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(got.find("SSH-2.0"), std::string::npos) << kind;
        close(s);
        stop(client, SIGKILL);  // ssh -N waits on its connection for a SIGTERM's end
    }
}

// --- Telnet -------------------------------------------------------------------

// The telnet unit's daemon, as its ExecStart and Environment give it, for
// every connection on `port` (tcpsvd standing in for the socket unit), with
// the scratch copy of chatbot and `idle` for the unit's idle limit; on the
// processors `cpus` only, when given.
pid_t start_telnet(const Scratch& scratch, int port, int idle, const std::string& cpus = "")
{
    const std::string unit = SOURCE_DIR "/contrib/systemd/chatbot-telnet@.service";
    std::istringstream command(tests::shell_output("sed -n 's|^ExecStart=||p' " + unit));
    const std::string environment = tests::shell_output("sed -n 's|^Environment=||p' " + unit);
    EXPECT_NE(environment.find("CHATTERBOTS_IDLE=600\n"), std::string::npos) << environment;
    std::vector<std::string> argv;
    if (!cpus.empty()) argv = {"/usr/bin/taskset", "-c", cpus};
    argv.insert(argv.end(), {"/usr/bin/env", "CHATTERBOTS_IDLE=" + std::to_string(idle), "/usr/bin/tcpsvd", "-l", "localhost",
                             "127.0.0.1", std::to_string(port)});
    for (std::string word; command >> word; argv.push_back(word))
        if (std::size_t at = word.find("/usr/games/chatbot"); at != std::string::npos)
            word.replace(at, std::strlen("/usr/games/chatbot"), scratch.folder + "/run-chatbot");
    pid_t server = spawn(argv);
    for (int i = 0; i < 250 && !listening(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return server;
}

class Telnet : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (system("/bin/busybox telnetd --help >/dev/null 2>&1") != 0 || !have("telnet") || !have("tcpsvd"))
            GTEST_SKIP() << "busybox-static (its telnetd), telnet or ipsvd (tcpsvd) is not installed";
        if (tests::faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
    }

    static tests::Result talk(int port, const std::vector<std::string>& lines)
    {
        return tests::run_line_by_line(tests::telnet_client(port), lines, "]]");
    }

    Scratch scratch_;
};

TEST_F(Telnet, AConversationThroughTheDaemonWithARealClient)
{
    const int port = tests::free_port();
    pid_t server = start_telnet(scratch_, port, 600);
    const std::vector<std::string> lines = {"たろう", "そうかな", "ポニーテール", "q", "y"};
    tests::Result run = talk(port, lines);
    stop(server);
    EXPECT_FALSE(run.stalled) << run.output;
    EXPECT_NE(run.output.find("ふーんたろうっていうのか。"), std::string::npos) << run.output;  // no negotiation bytes in the name
    expect_replies_in_order(run.output, lines);
    EXPECT_NE(run.output.find("Connection closed by foreign host."), std::string::npos);
}

// The daemon's processor busy with 15 bounded loops: every one of 30
// conversations, six at a time, still ends with the whole farewell before
// the connection closes.
TEST_F(Telnet, UnderLoadEveryConversationEndsWithTheFarewell)
{
    const std::string cpus = have("taskset") && sysconf(_SC_NPROCESSORS_ONLN) > 1 ? "0" : "";
    const int port = tests::free_port();
    pid_t server = start_telnet(scratch_, port, 600, cpus);
    std::vector<pid_t> loops;
    std::vector<std::string> loop = {"/usr/bin/timeout", "120"};
    if (!cpus.empty()) loop.insert(loop.end(), {"/usr/bin/taskset", "-c", cpus});
    loop.insert(loop.end(), {"/bin/sh", "-c", "while :; do :; done"});
    for (int k = 0; k < 15; ++k) loops.push_back(spawn(loop));
    const std::string farewell = tests::converted_stream("\x1b[35m"_s + "by . ポルカ座の愉快な仲間たち"_s + "\x1b[m (^^)/"_s);
    std::vector<int> ended(30, 0);
    std::vector<std::string> outputs(30);
    for (std::size_t first = 0; first < ended.size(); first += 6) {
        std::vector<std::thread> clients;
        for (std::size_t k = first; k < first + 6; ++k)
            clients.emplace_back([&, k] {
                tests::Result run = talk(port, {"user" + std::to_string(k), "そうかな", "q", "y"});
                std::size_t at = run.output.find(farewell);
                ended[k] = at != std::string::npos && run.output.find("Connection closed by foreign host.", at) != std::string::npos;
                outputs[k] = run.output;
            });
        for (std::thread& c : clients) c.join();
    }
    for (pid_t busy : loops) stop(busy);  // timeout passes the SIGTERM on to its loop
    stop(server);
    int farewells = 0;
    for (std::size_t k = 0; k < ended.size(); ++k) {
        farewells += ended[k];
        EXPECT_TRUE(ended[k]) << "conversation " << k << " lost its farewell:\n" << outputs[k].substr(outputs[k].size() > 300 ? outputs[k].size() - 300 : 0);
    }
    EXPECT_EQ(farewells, 30);
}

// The telnet service's idle limit, as its unit gives it to the program
// (made 3 seconds here): a conversation nobody types into ends by itself.
TEST_F(Telnet, AConversationNobodyTypesIntoEndsByItself)
{
    const int port = tests::free_port();
    pid_t server = start_telnet(scratch_, port, idle_seconds);
    const Silent s = never_typing({"/usr/bin/telnet", "-E", "-8", "127.0.0.1", std::to_string(port)});
    stop(server);
    EXPECT_NE(s.output.find("君の名は"), std::string::npos) << s.output;
    EXPECT_NE(s.output.find("Connection closed by foreign host."), std::string::npos) << s.output;
    EXPECT_GE(s.seconds, idle_seconds - 0.5) << s.output;
    EXPECT_LT(s.seconds, idle_seconds + 10) << s.output;
}

}  // namespace
