// The OCI image, made by package/image/make-image from the programs the
// tests run, as an operator runs it with podman (runc, limits below the
// machine's own): a conversation on standard input, serve-tcp as the first
// process, and three replicas behind HAProxy (contrib/podman/replicas).
// The clock is fixed by libfaketime, bind-mounted into the containers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.hpp"
#include "net.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "run_program.hpp"
#include "tmux.hpp"

namespace {

using tests::shell_output;

const std::string image = "localhost/chatterbots:test";

// The environment file that fixes the programs' clock at 12:34:56 (and
// only theirs: serve-tcp's shell and its sleeps keep the real one).
const std::string clock_file = "/tmp/chatterbots-image-test.env";

// podman run, with the runtime and limits these machines need and the
// programs' clock fixed.
std::string podman_run()
{
    rlimit files{}, processes{};
    getrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NPROC, &processes);
    const auto below = [](rlim_t hard) { return std::to_string(hard == RLIM_INFINITY ? 8192 : std::min<rlim_t>(hard, 8192)); };
    return "podman run --pull=never --runtime runc --ulimit nofile=" + below(files.rlim_max) + ":" + below(files.rlim_max) +
           " --ulimit nproc=" + below(processes.rlim_max) + ":" + below(processes.rlim_max) + " -v " +
           tests::faketime_library() + ":/opt/libfaketime.so.1:ro --env-file " + clock_file;
}

class Image : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
#ifdef __SANITIZE_ADDRESS__
        skipped_ = "the programs are built with the sanitizers, whose runtime the image does not hold";
#endif
        if (!skipped_.empty()) return;
        if (geteuid() != 0) skipped_ = "podman's containers here need root";
        else if (tests::faketime_library().empty()) skipped_ = "libfaketime is not installed";
        else
            for (const char* tool : {"podman", "runc", "mmdebstrap"})
                if (skipped_.empty() && shell_output(std::string("command -v ") + tool).empty())
                    skipped_ = std::string("podman, runc and mmdebstrap are needed; ") + tool + " is not installed";
        if (!skipped_.empty()) return;
        shell_output("printf 'LD_PRELOAD=/opt/libfaketime.so.1\\nFAKETIME=2026-12-20 12:34:56\\nFAKETIME_ONLY_CMDS=chatbot,babybot\\n' > " +
                     clock_file);
        const std::string program = tests::program_path("CHATBOT");
        made_ = shell_output(SOURCE_DIR "/package/image/make-image " + program.substr(0, program.rfind('/')) + " " + image +
                             " 2>&1; echo \"status $?\"");
    }

    static void TearDownTestSuite()
    {
        if (skipped_.empty()) shell_output("podman rmi -f " + image + " >/dev/null 2>&1; rm -f " + clock_file);
    }

    void SetUp() override
    {
        if (!skipped_.empty()) GTEST_SKIP() << skipped_;
        ASSERT_NE(made_.find("status 0\n"), std::string::npos) << made_;
    }

    static std::string skipped_, made_;
};
std::string Image::skipped_, Image::made_;

// Small, no compiler or package manager in it, and run as an unprivileged user.
TEST_F(Image, RunsAsAnUnprivilegedUserWithNoCompiler)
{
    EXPECT_EQ(shell_output(podman_run() + " --rm --network=none " + image +
                           " sh -c 'id -u; command -v cc gcc g++ c++ make apt-get dpkg || echo none'"),
              "10001\nnone\n");
    const long size = std::atol(shell_output("podman image inspect --format '{{.Size}}' " + image).c_str());
    EXPECT_LT(size, 50'000'000) << size;
}

// podman run -i IMAGE chatbot (or babybot) holds a conversation on standard
// input, the native program's byte for byte.
TEST_F(Image, AConversationOnStandardInputIsTheProgramsOwn)
{
    struct Case {
        const char* program;
        const engine::PersonaScript& script;
    };
    for (const Case& c : {Case{"chatbot", personas::adult::script}, Case{"babybot", personas::baby::script}}) {
        const std::string input = "たろう\nすきだよ\nq\ny\n";
        const std::string got = shell_output("printf '" + input + "' | " + podman_run() + " --rm -i --network=none " + image + " " +
                                             c.program + "; echo \"status $?\"");
        const tests::Outcome want = tests::converse(c.script, tests::recode(input, "UTF-8", "CP932"), 34, 56);
        EXPECT_EQ(got, tests::converted_stream(want.output) + "status 1\n") << c.program;
    }
}

// Stopped, as an orchestrator drains a pod: the open conversation goes on to
// its farewell, no new one is accepted, and the container ends with the
// last conversation, well before its grace period.
TEST_F(Image, StoppedItFinishesTheOpenConversationsAndTakesNoNew)
{
    const int port = tests::free_port();
    std::string container = shell_output(podman_run() + " -d --network=host " + image + " serve-tcp chatbot " +
                                         std::to_string(port) + " 127.0.0.1");
    ASSERT_EQ(container.size(), 65u) << container;
    container.pop_back();
    int s = tests::connect_to(port);
    ASSERT_GE(s, 0);
    std::string got;
    std::size_t seen = 0;
    ASSERT_TRUE(tests::read_until(s, got, seen, "]] "));
    const auto began = std::chrono::steady_clock::now();
    // SIGTERM, as podman stop and an orchestrator send it; then the end waited for.
    shell_output("podman kill -s TERM " + container + " >/dev/null 2>&1");
    std::thread stop([&] { shell_output("timeout 60 podman wait " + container + " >/dev/null 2>&1"); });
    // Once it has stopped accepting, the open conversation is still served.
    for (int i = 0; i < 200; ++i) {
        int probe = tests::connect_to(port);
        if (probe < 0) break;
        close(probe);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string lines = "たろう\nすきだよ\nq\ny\n";
    ASSERT_EQ(write(s, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    while (tests::read_until(s, got, seen, "\x01")) {
    }
    close(s);
    stop.join();
    shell_output("podman rm -f -t 0 " + container + " >/dev/null 2>&1");
    EXPECT_EQ(got, tests::converted_stream(tests::converse(personas::adult::script, tests::recode(lines, "UTF-8", "CP932"), 34, 56).output));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
}

// Three replicas behind the balancer (contrib/podman/replicas); users
// arrive every 20 ms, each from an address of its own, and a third of the
// way in one replica's container is killed with its conversations.  The
// others' conversations finish, and every user after is served whole.
TEST_F(Image, ThreeReplicasBehindTheBalancerLoseNoNewUser)
{
    if (shell_output("command -v haproxy").empty()) GTEST_SKIP() << "haproxy is not installed";
    char scratch[] = "/tmp/chatterbots-replicas-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const int front = tests::free_port();
    const std::string environment = "STATE=" + std::string(scratch) + " IMAGE=" + image + " PODMAN_RUN_OPTIONS=\"" +
                                    podman_run().substr(std::string("podman run ").size()) + "\" ";
    const std::string up = shell_output(environment + SOURCE_DIR "/contrib/podman/replicas up 3 " + std::to_string(front) + " 2>&1");
    ASSERT_EQ(up, "replicas: 3 behind 127.0.0.1:" + std::to_string(front) + "\n");
    for (int k = 1; k <= 3; ++k) {
        int s = tests::connect_to(front + k);
        ASSERT_GE(s, 0) << "replica " << k;
        close(s);
    }
    constexpr std::size_t users = 90, dies_at = 30;
    std::vector<std::string> got(users);
    std::vector<std::thread> clients;
    for (std::size_t k = 0; k < users; ++k) {
        if (k == dies_at) shell_output("podman kill chatbot-replica-2 >/dev/null 2>&1");
        clients.emplace_back([&, k] {
            int s = tests::connect_from(("127.0.4." + std::to_string(k + 1)).c_str(), front);
            if (s < 0) return;
            std::size_t seen = 0;
            for (std::string line : {"user" + std::to_string(k), std::string("そうかな"), std::string("q"), std::string("y")}) {
                if (!tests::read_until(s, got[k], seen, "]]")) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                line += "\n";
                if (write(s, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
            }
            while (tests::read_until(s, got[k], seen, "\x01")) {
            }
            close(s);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::thread& c : clients) c.join();
    shell_output(environment + SOURCE_DIR "/contrib/podman/replicas down >/dev/null 2>&1; rm -rf " + scratch);
    int whole_before = 0;
    for (std::size_t k = 0; k < users; ++k) {
        const std::string input = "user" + std::to_string(k) + "\n" + std::string("そうかな\nq\ny\n"_s);
        const bool whole = got[k] == tests::converted_stream(tests::converse(personas::adult::script, input, 34, 56).output);
        if (k >= dies_at)
            EXPECT_TRUE(whole) << "user " << k << " came after the replica died and got " << got[k].size() << " bytes";
        else
            whole_before += whole;
    }
    EXPECT_GE(whole_before, static_cast<int>(dies_at / 2));
}

}  // namespace
