// A program that rings the bell and clears the screen through the console
// layer, then ends the way its argument names: "return" from main, "exit",
// or "terminate" through the stand-in's process exit.
#include <cstdlib>
#include <cstring>

#include "console/console.hpp"
#include "dos/standard_streams.hpp"

int main(int argc, char** argv)
{
    console::ring_bell();
    console::clear_screen();
    const char* way = argc > 1 ? argv[1] : "return";
    if (std::strcmp(way, "exit") == 0) std::exit(3);
    if (std::strcmp(way, "terminate") == 0) dos::terminate_process(3);
    return 3;
}
