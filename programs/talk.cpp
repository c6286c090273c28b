#include "programs/talk.hpp"

#include "console/console.hpp"
#include "dos/standard_streams.hpp"
#include "engine/conversation.hpp"

namespace programs {

namespace {

// The engine's seams, bound to the process's standard streams and the console.
class ConsoleHost final : public engine::Host {
public:
    explicit ConsoleHost(Tracer* tracer) : tracer_(tracer) {}
    std::size_t read_input(char* into, std::size_t room) override { return dos::read_input(into, room); }
    void write_text(std::string_view text) override { dos::write_text(text); }
    void get_time(int& hour, int& minute, int& second) override { console::get_time(hour, minute, second); }
    void ring_bell() override { console::ring_bell(); }
    void clear_screen() override { console::clear_screen(); }
    void traced(const engine::Turn& turn) override
    {
        if (tracer_) tracer_->turn(turn);
    }

private:
    Tracer* tracer_;
};

}  // namespace

int talk(const engine::PersonaScript& script, Tracer* tracer)
{
    ConsoleHost host(tracer);
    // The last reply and the bell are written out before the process ends.
    dos::terminate_process(engine::run_conversation(script, host));
}

}  // namespace programs
