/*
 * Binds the engine's input, text, clock, bell and screen to the DOS streams and the console, then
 * runs one conversation and ends the process with the status the host's finished gives.
 */
#include "programs/talk.hpp"

#include "console/console.hpp"
#include "dos/standard_streams.hpp"

namespace programs {

std::size_t ConsoleHost::read_input(char* into, std::size_t room) { return dos::read_input(into, room); }
void ConsoleHost::write_text(std::string_view text) { dos::write_text(text); }
void ConsoleHost::get_time(int& hour, int& minute, int& second) { console::get_time(hour, minute, second); }
void ConsoleHost::ring_bell() { console::ring_bell(); }
void ConsoleHost::clear_screen() { console::clear_screen(); }

int talk(const engine::PersonaScript& script, ConsoleHost& host)
{
    dos::refuse_a_bad_idle_limit();
    // The last reply and the bell are written out before the process ends.
    const int status = engine::run_conversation(script, host);
    // finished runs first, so a recording host can close its file and change the status; control
    // does not come back from here, so nothing may be left to the host's destructor.
    dos::terminate_process(host.finished(status));
}

int talk(const engine::PersonaScript& script, Tracer* tracer)
{
    ConsoleHost host(tracer);
    talk(script, host);
}

}  // namespace programs
