// The console layer in a real terminal emulator (tmux), in the converted
// mode: the cursor goes where it is sent and is reported back there, the
// keyboard poll returns at once, the cursor hides and shows, and the
// terminal's settings are as they were when the program has ended, however
// it ended.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tmux.hpp"

namespace {

using tests::Tmux;

TEST(ConsoleInTmux, TheConsoleLayerInTmux)
{
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    Tmux t;
    const std::string out = t.path("facts"), before = t.path("before"), after = t.path("after");
    t.command("stty -g > " + before);
    t.command("env LC_ALL=C.UTF-8 " CONSOLE_PROBE_PATH " " + out + "; stty -g > " + after);

    ASSERT_TRUE(t.wait_for_file(out, "hidden\n")) << tests::read_file(out);
    EXPECT_EQ(t.display("#{cursor_flag}"), "0");
    t.keys("k");
    ASSERT_TRUE(t.wait_for_file(out, "shown\n")) << tests::read_file(out);
    EXPECT_EQ(t.display("#{cursor_flag}"), "1");
    t.keys("z");
    ASSERT_TRUE(t.wait_for_file(after));

    std::string facts = tests::read_file(out);
    EXPECT_NE(facts.find("moved 10 5 queried 10 5\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("moved 80 25 queried 80 25\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("moved 1 1 queried 1 1\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("moved 42 17 queried 42 17\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("key 107\n"), std::string::npos) << facts;  // "k"
    EXPECT_NE(facts.find("key 122\n"), std::string::npos) << facts;  // "z"
    EXPECT_NE(facts.find("done\n"), std::string::npos) << facts;
    int key = -1;
    long ms = -1;
    ASSERT_EQ(std::sscanf(facts.c_str() + facts.find("poll "), "poll %d in %ld ms", &key, &ms), 2) << facts;
    EXPECT_EQ(key, 0);
    EXPECT_LT(ms, 50);
    EXPECT_EQ(tests::read_file(after), tests::read_file(before));
}

// A Ctrl-C while the keyboard is being polled leaves the terminal as it was.
TEST(ConsoleInTmux, CtrlCWhileAKeyIsAwaitedGivesTheTerminalBack)
{
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    Tmux t;
    const std::string out = t.path("facts"), before = t.path("before"), after = t.path("after");
    t.command("stty -g > " + before);
    t.command("env LC_ALL=C.UTF-8 " CONSOLE_PROBE_PATH " " + out);
    ASSERT_TRUE(t.wait_for_file(out, "hidden\n")) << tests::read_file(out);
    t.keys("C-c");
    ASSERT_TRUE(t.wait_for("$", 3)) << t.screen();
    t.command("stty -g > " + after);
    ASSERT_TRUE(t.wait_for_file(after));
    EXPECT_EQ(tests::read_file(after), tests::read_file(before));
}

}  // namespace
