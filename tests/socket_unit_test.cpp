// The systemd units as committed, under a real systemd: Debian's, as the
// first process of a container (podman with runc) whose root is a minimal
// Debian made from the machine's own package source and kept as a tagged
// image between runs.  The container shares the machine's network, so the
// sockets listen on loopback ports the test chose; the tested chatbot is
// bind-mounted where the units expect it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.hpp"
#include "net.hpp"
#include "run_program.hpp"
#include "tmux.hpp"

namespace {

using tests::shell_output;

// The root's packages; the tag changes with them.
const std::string image = "localhost/chatterbots-systemd:bookworm-1";
const char* packages = "systemd,systemd-sysv,busybox-static";

class SocketUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef __SANITIZE_ADDRESS__
        GTEST_SKIP() << "the programs are built with the sanitizers, whose runtime the container's root does not hold";
#endif
        if (geteuid() != 0) GTEST_SKIP() << "a container with systemd in it needs root";
        for (const char* tool : {"podman", "runc", "mmdebstrap"})
            if (shell_output(std::string("command -v ") + tool).empty())
                GTEST_SKIP() << "podman, runc and mmdebstrap are needed; " << tool << " is not installed";
        if (shell_output("podman image exists " + image + " && echo yes") != "yes\n") {
            const std::string made = shell_output("set -e; t=$(mktemp -d); mmdebstrap --quiet --variant=minbase --include=" +
                                                  std::string(packages) + " bookworm \"$t/root.tar\" >/dev/null 2>&1 && "
                                                  "podman import --quiet \"$t/root.tar\" " + image +
                                                  " >/dev/null; echo status $?; rm -rf \"$t\"");
            if (made != "status 0\n") GTEST_SKIP() << "no Debian root could be made for the container: " << made;
        }
        char scratch[] = "/tmp/chatterbots-units-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        folder_ = scratch;
        tcp_ = tests::free_port();
        telnet_ = tests::free_port();
        // The units as committed, on this test's ports.
        shell_output("cp " SOURCE_DIR "/contrib/systemd/*.socket " SOURCE_DIR "/contrib/systemd/*.service " + folder_ +
                     " && sed -i 's|ListenStream=127.0.0.1:7000|ListenStream=127.0.0.1:" + std::to_string(tcp_) +
                     "|' " + folder_ + "/chatbot.socket && sed -i 's|ListenStream=127.0.0.1:2323|ListenStream=127.0.0.1:" +
                     std::to_string(telnet_) + "|' " + folder_ + "/chatbot-telnet.socket");
        // Limits below the machine's hard ones, which runc cannot raise (nor, here, set near them).
        rlimit files{}, processes{};
        getrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NPROC, &processes);
        const auto below = [](rlim_t hard, rlim_t want) { return std::to_string(hard == RLIM_INFINITY ? want : std::min(hard, want)); };
        const std::string nofile = below(files.rlim_max, 8192), nproc = below(processes.rlim_max, 8192);
        std::string run = "podman run --runtime runc --rm -d --network=host --systemd=always --ulimit nofile=" + nofile + ":" +
                          nofile + " --ulimit nproc=" + nproc + ":" + nproc;
        for (const char* unit : {"chatbot.socket", "chatbot@.service", "chatbot-telnet.socket", "chatbot-telnet@.service"})
            run += " -v " + folder_ + "/" + unit + ":/etc/systemd/system/" + unit + ":ro";
        run += " -v " + tests::program_path("CHATBOT") + ":/usr/games/chatbot:ro " + image + " /lib/systemd/systemd";
        container_ = shell_output(run + " 2>&1");
        ASSERT_EQ(container_.size(), 65u) << run << ": " << container_;
        container_.pop_back();
        // Once systemd is up: both sockets, as an administrator starts them.
        std::string state;
        for (int i = 0; i < 100 && state != "running\n" && state != "degraded\n"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            state = in_container("systemctl is-system-running");
        }
        ASSERT_TRUE(state == "running\n" || state == "degraded\n") << state;
        ASSERT_EQ(in_container("systemctl start chatbot.socket chatbot-telnet.socket && echo started"), "started\n");
    }

    void TearDown() override
    {
        if (!container_.empty()) shell_output("podman rm -f -t 0 " + container_ + " >/dev/null 2>&1");
        if (!folder_.empty()) shell_output("rm -rf " + folder_);
    }

    std::string in_container(const std::string& command) const
    {
        return shell_output("podman exec " + container_ + " sh -c '" + command + "' 2>&1");
    }

    // A conversation on the TCP socket from `source`, all its lines at once:
    // what came back until the connection closed.
    std::string converse(const char* source, const std::string& input) const
    {
        int s = tests::connect_from(source, tcp_);
        if (s < 0) return "";
        if (write(s, input.data(), input.size()) != static_cast<ssize_t>(input.size())) return "";
        std::string got;
        std::size_t seen = 0;
        while (tests::read_until(s, got, seen, "\x01")) {
        }
        close(s);
        return got;
    }

    std::string folder_, container_;
    int tcp_ = 0, telnet_ = 0;
};

// 250 connections within a second from one address, as a careless script or
// an attacker makes them: the socket still listens afterwards, the limit
// for one address has held, and the next user's conversation is whole.
TEST_F(SocketUnits, ABurstFromOneAddressLeavesTheSocketServing)
{
    std::vector<int> burst;
    const auto began = std::chrono::steady_clock::now();
    for (int k = 0; k < 250; ++k) burst.push_back(tests::connect_from("127.0.0.7", tcp_));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int s : burst)
        if (s >= 0) close(s);
    EXPECT_EQ(in_container("systemctl is-active chatbot.socket"), "active\n");
    EXPECT_NE(in_container("journalctl -u chatbot.socket").find("Too many incoming connections (5) from source 127.0.0.7"),
              std::string::npos);
    const std::string input = "たろう\nすきだよ\nq\ny\n";
    const std::string got = converse("127.0.0.8", input);
    EXPECT_NE(got.find("ふーんたろうっていうのか。"), std::string::npos) << got;
    EXPECT_NE(got.find("by . ポルカ座の愉快な仲間たち\x1b[m (^^)/"), std::string::npos) << got;
}

// The telnet unit's daemon, in the unit's sandbox, holds a conversation
// with a real client to its farewell.
TEST_F(SocketUnits, TheTelnetUnitHoldsAConversation)
{
    if (shell_output("command -v telnet").empty()) GTEST_SKIP() << "telnet is not installed";
    tests::Result run = tests::run_line_by_line(tests::telnet_client(telnet_), {"たろう", "q", "y"}, "]]");
    EXPECT_FALSE(run.stalled) << run.output << in_container("journalctl --no-pager | tail -20");
    EXPECT_NE(run.output.find("ふーんたろうっていうのか。"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("by . ポルカ座の愉快な仲間たち\x1b[m (^^)/"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Connection closed by foreign host."), std::string::npos) << run.output;
}

}  // namespace
