// Persona files from fuzz input: the reader and its checks on any bytes,
// and a whole conversation, in-process, with every file that passes them.
// The conversation's input is the file's own bytes, and its clock their
// first two.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/check.hpp"
#include "persona_file/persona_file.hpp"
#include "stream_host.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    persona_file::PersonaFile file;
    const bool sound = file.read(text);
    bool errors = false;  // warnings leave a persona sound
    for (const persona_file::Problem& p : file.problems()) errors |= !p.warning;
    if (sound == errors) std::abort();
    for (const persona_file::Problem& p : file.problems())
        if (p.line == 0 || p.column == 0 || p.message.empty()) std::abort();
    if (!sound) return 0;
    if (!engine::script_is_sound(file.script())) std::abort();
    tests::StreamHost host(text, size > 0 ? data[0] % 60 : 0, size > 1 ? data[1] % 60 : 0);
    const int status = engine::run_conversation(file.script(), host);
    if (status != engine::status_ended && status != engine::status_end_of_input) std::abort();
    return 0;
}
