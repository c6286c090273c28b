// Standard input and output in a web page: the page is the terminal.  The
// page gives the module two functions: `readInput(room)`, a promise of up
// to `room` bytes (an empty array at the end of the conversation), and
// `writeOutput(bytes)`, which takes bytes as the program writes them.  The
// program's blocking read waits on the promise (Asyncify).
#include <emscripten.h>

#include "dos/system_io.hpp"

namespace {

EM_ASYNC_JS(int, page_read, (char* into, int room), {
    const bytes = await Module.readInput(room);
    HEAPU8.set(bytes, into);
    return bytes.length;
});

EM_JS(void, page_write, (const char* bytes, int size), {
    Module.writeOutput(HEAPU8.slice(bytes, bytes + size));
});

}  // namespace

namespace dos {

long system_read(char* into, std::size_t room) { return page_read(into, static_cast<int>(room)); }

long system_write(const char* bytes, std::size_t size)
{
    page_write(bytes, static_cast<int>(size));
    return static_cast<long>(size);
}

bool output_is_terminal() { return true; }

// The page learns of the end through the module's onExit, even while the
// runtime is kept alive for a read that will never come.
void system_exit(int status) { emscripten_force_exit(status); }

}  // namespace dos
