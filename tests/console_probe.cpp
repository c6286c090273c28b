// A small program that drives the console layer in a real terminal, for the
// terminal test: it moves the cursor and asks where it is, polls the
// keyboard, hides and shows the cursor, and writes what it found, one fact
// a line, to the file named by its argument.  Between steps it waits for a
// key, so that the test can look at the terminal.
#include <chrono>
#include <cstdio>
#include <thread>

#include "console/console.hpp"

namespace {

int wait_for_key()
{
    for (int i = 0; i < 1000; ++i) {
        if (int k = console::poll_key()) return k;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) return 2;

    for (auto [column, row] : {std::pair{10, 5}, std::pair{80, 25}, std::pair{1, 1}, std::pair{42, 17}}) {
        console::move_cursor(column, row);
        int c = -1, r = -1;
        console::query_cursor(c, r);
        std::fprintf(out, "moved %d %d queried %d %d\n", column, row, c, r);
    }

    auto start = std::chrono::steady_clock::now();
    int key = console::poll_key();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(out, "poll %d in %lld ms\n", key, static_cast<long long>(ms));

    console::hide_cursor();
    std::fprintf(out, "hidden\n");
    std::fflush(out);
    std::fprintf(out, "key %d\n", wait_for_key());

    console::show_cursor();
    std::fprintf(out, "shown\n");
    std::fflush(out);
    std::fprintf(out, "key %d\n", wait_for_key());

    std::fprintf(out, "done\n");
    std::fclose(out);
    return 0;
}
