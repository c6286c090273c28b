// The conversation engine: runs one whole conversation of a persona script,
// from the greetings to the way out.  Start reading at run_conversation.
//
// The engine sees the world only through `Host`: one text-mode input stream
// of CP932 bytes, the output stream, the clock, the bell and the screen
// clear.  The programs bind it to the console; tests bind it to memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/random.hpp"
#include "engine/script.hpp"

namespace engine {

inline constexpr int end_of_input = -1;

class Host {
public:
    virtual ~Host() = default;
    // The next input byte (0 to 255) without taking it, or end_of_input.
    virtual int peek_byte() = 0;
    // The next input byte, taken, or end_of_input.
    virtual int read_byte() = 0;
    // Standard output; failures are the host's business, never the engine's.
    virtual void write_text(std::string_view text) = 0;
    virtual void get_time(int& hour, int& minute, int& second) = 0;
    virtual void ring_bell() = 0;
    virtual void clear_screen() = 0;
};

// Exit statuses: both ways out of a conversation give 1; end of input gives 0.
inline constexpr int status_ended = 1;
inline constexpr int status_end_of_input = 0;

// Buffer sizes, each with room for the terminating zero.
inline constexpr std::size_t name_size = 128;
inline constexpr std::size_t line_size = 256;

bool keyword_matches(const Keyword& keyword, std::string_view text);
// The first rule with a keyword that matches the start of the line, or null.
const Rule* find_rule(const PersonaScript& script, std::string_view line);
int band_for(Pick pick, int draw);
const Reply& choose_reply(const Rule& rule, int draw);
void render_reply(Host& host, const Reply& reply, std::string_view line, std::string_view name);

// Runs the conversation and gives the exit status for the process.
int run_conversation(const PersonaScript& script, Host& host);

}  // namespace engine
