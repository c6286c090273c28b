// A whole conversation from fuzz input, in-process, with both real scripts.
// The first byte chooses the persona (bit 0) and the mode (bit 1: typed on
// a UTF-8 terminal, converted both ways); the next two the minute and the
// second of the start; the rest is what the user types.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/input.hpp"
#include "terminal/output.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "stream_host.hpp"

namespace {

char cp932[1 << 22];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3 || size > sizeof cp932 / 4) return -1;
    const engine::PersonaScript& script = (data[0] & 1) ? personas::baby::script : personas::adult::script;
    const bool converted = data[0] & 2;
    std::string_view typed(reinterpret_cast<const char*>(data + 3), size - 3);

    terminal::TerminalSettings settings;
    terminal::OutputConverter output;
    std::string_view input = typed;
    if (converted) {
        terminal::InputConverter converter;
        if (!converter.open(settings)) std::abort();
        output.open(settings);
        std::size_t n = converter.convert(typed, cp932, sizeof cp932);
        n += converter.finish(cp932 + n, sizeof cp932 - n);
        input = {cp932, n};
    }
    tests::StreamHost host(input, data[1] % 60, data[2] % 60, converted ? &output : nullptr);
    int status = engine::run_conversation(script, host);
    host.finish();
    if (status != engine::status_ended && status != engine::status_end_of_input) std::abort();
    return 0;
}
