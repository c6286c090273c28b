// The console layer in a real terminal emulator (tmux), in the converted
// mode: the cursor goes where it is sent and is reported back there, the
// keyboard poll returns at once, the cursor hides and shows, and the
// terminal's settings are as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string run(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool wait_for(const std::string& path, const std::string& text)
{
    for (int i = 0; i < 500; ++i) {
        if (read_file(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(Terminal, TheConsoleLayerInTmux)
{
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    const std::string socket = "chatterbots-test-" + std::to_string(getpid());
    const std::string out = "/tmp/" + socket + ".out";
    const std::string tmux = "tmux -L " + socket + " -f /dev/null ";
    std::remove(out.c_str());
    run(tmux + "new-session -d -x 80 -y 25 'env LC_ALL=C.UTF-8 " CONSOLE_PROBE_PATH " " + out + "'");

    ASSERT_TRUE(wait_for(out, "hidden\n"));
    EXPECT_EQ(run(tmux + "display-message -p '#{cursor_flag}'"), "0\n");
    run(tmux + "send-keys k");
    ASSERT_TRUE(wait_for(out, "shown\n"));
    EXPECT_EQ(run(tmux + "display-message -p '#{cursor_flag}'"), "1\n");
    run(tmux + "send-keys z");
    ASSERT_TRUE(wait_for(out, "done\n"));
    run(tmux + "kill-server 2>/dev/null");

    std::string facts = read_file(out);
    std::remove(out.c_str());
    EXPECT_NE(facts.find("moved 10 5 queried 10 5\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("moved 80 25 queried 80 25\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("moved 1 1 queried 1 1\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("moved 42 17 queried 42 17\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("key 107\n"), std::string::npos) << facts;  // "k"
    EXPECT_NE(facts.find("key 122\n"), std::string::npos) << facts;  // "z"
    EXPECT_NE(facts.find("settings kept\n"), std::string::npos) << facts;
    int key = -1;
    long ms = -1;
    ASSERT_EQ(std::sscanf(facts.c_str() + facts.find("poll "), "poll %d in %ld ms", &key, &ms), 2) << facts;
    EXPECT_EQ(key, 0);
    EXPECT_LT(ms, 50);
}

}  // namespace
