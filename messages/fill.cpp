// fill(), as a string (messages.hpp): a file of its own, so that a program
// that fills its messages into buffers alone links nothing that allocates.
#include "messages/messages.hpp"

namespace messages {

std::string fill(std::string_view text, std::initializer_list<std::string_view> arguments)
{
    std::string out(text.size(), '\0');
    for (;;) {
        // What fits: a text filled is cut at the room it is given, so more
        // room is given until it is not.
        const std::size_t n = fill_into(out.data(), out.size(), text, arguments);
        if (n < out.size()) return out.resize(n), out;
        out.resize(out.size() * 2 + 16);
    }
}

}  // namespace messages
