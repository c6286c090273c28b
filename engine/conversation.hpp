// The conversation engine: runs one whole conversation of a persona script,
// from the greetings to the way out.  Start reading at run_conversation.
//
// The engine sees the world only through `Host`: a text-mode input stream
// of CP932 bytes, which it reads a block at a time, the output stream, the
// clock, the bell and the screen clear.  The programs bind it to the
// console; tests bind it to memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/random.hpp"
#include "engine/script.hpp"

namespace engine {

inline constexpr int end_of_input = -1;

// What answered one turn, for a host that traces the conversation.
struct Turn {
    enum class By : std::uint8_t { rule, exit_word, quit_key, idle_remark };
    int number = 0;           // from 1; turn 1 answers the rest of the name's line
    int draw = 0;
    By by = By::idle_remark;
    std::size_t item = 0;     // the rule, exit word or quit key, by its place; the idle remark's draw
    std::size_t keyword = 0;  // the rule's keyword that matched
    std::size_t reply = 0;    // the rule's reply the draw picked
};

class Host {
public:
    virtual ~Host() = default;
    // Up to `room` more bytes of input at `into`, waiting for at least one:
    // how many came, or 0 at the end of input.  Asked only once everything
    // before has been read.
    virtual std::size_t read_input(char* into, std::size_t room) = 0;
    // Standard output, in order; failures are the host's business, never the engine's.
    virtual void write_text(std::string_view text) = 0;
    virtual void get_time(int& hour, int& minute, int& second) = 0;
    virtual void ring_bell() = 0;
    virtual void clear_screen() = 0;
    // Told of every turn, once its answer is chosen; nothing by default.
    virtual void traced(const Turn&) {}
};

// What the engine writes, put together before the host gets it: a turn's
// reply and the prompt after it go out as one text.  A piece longer than
// the buffer goes out on its own, in order.
class Output {
public:
    explicit Output(Host& host) : host_(host) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void add(std::string_view piece)
    {
        if (size_ + piece.size() > sizeof buffer_) return add_alone(piece);
        std::memcpy(buffer_ + size_, piece.data(), piece.size());
        size_ += piece.size();
    }
    // Everything added, to the host now.
    void write();
    Host& host() { return host_; }

private:
    void add_alone(std::string_view piece);

    Host& host_;
    char buffer_[2048];  // a body, five arguments of a whole line each, the prompt and the rest
    std::size_t size_ = 0;
};

// Exit statuses: both ways out of a conversation give 1; end of input gives 0.
inline constexpr int status_ended = 1;
inline constexpr int status_end_of_input = 0;

// Buffer sizes, each with room for the terminating zero.
inline constexpr std::size_t name_size = 128;
inline constexpr std::size_t line_size = 256;

bool keyword_matches(const PersonaScript& script, const Keyword& keyword, std::string_view text);
// The first rule with a keyword that matches the start of the line, or
// null; `keyword` gets the place of that keyword among the rule's.
const Rule* find_rule(const PersonaScript& script, std::string_view line, std::size_t* keyword = nullptr);
// The reply the draw picks (see reply_for).
const Reply& choose_reply(const Rule& rule, int draw);
// Adds a reply of `script` to `out`; a flood before it goes to the host first, then the clear.
void render_reply(Output& out, const PersonaScript& script, const Reply& reply, std::string_view line,
                  std::string_view name);

// Runs the conversation and gives the exit status for the process.
int run_conversation(const PersonaScript& script, Host& host);

}  // namespace engine
