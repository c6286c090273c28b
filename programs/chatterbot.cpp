// chatterbot: a conversation with the persona a persona file describes, or
// a built-in one; or personas checked; or one written as a file in the
// canonical form.  Wherever a persona is taken, the built-in names adult,
// baby, chatbot and babybot are accepted; a name holding a slash, or naming
// a file that exists, is a file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.hpp"
#include "cp932/cp932.hpp"
#include "dos/standard_streams.hpp"
#include "host/host.hpp"
#include "messages/messages.hpp"
#include "pc9801/sequences.hpp"
#include "persona_file/notation.hpp"
#include "persona_file/persona_file.hpp"
#include "persona_file/replay.hpp"
#include "persona_file/transcript.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "programs/recording_host.hpp"
#include "programs/talk.hpp"
#include "terminal/output.hpp"

namespace {

// Nothing was run: the arguments were wrong, or the file could not be read
// or did not pass the check.
constexpr int status_not_run = 3;

constexpr const char* usage = N_(
    "usage: chatterbot [--at HH:MM:SS] [--trace] [--record FILE] PERSONA\n"
    "           hold a conversation with PERSONA; --at: as if started at that time,\n"
    "           --trace: what answered each turn, on standard error; --record: kept in FILE\n"
    "       chatterbot --test [--update] PERSONA TRANSCRIPT...\n"
    "           hold the conversations recorded again, telling every reply that differs;\n"
    "           --update: make the transcripts say what the persona now says\n"
    "       chatterbot --check [--strict] PERSONA...\n"
    "           check personas, telling every problem and warning; --strict: warnings fail\n"
    "       chatterbot --dump PERSONA\n"
    "           write a persona as a file, in the canonical form\n"
    "       chatterbot --help | --version\n"
    "A PERSONA is a persona file, or adult (chatbot) or baby (babybot), built in.\n"
    "The file format is described in chatterbot-persona(5).\n");

// The built-in personas, by the names they are taken by.
struct BuiltIn {
    std::string_view names[2];
    const engine::PersonaScript* script;
    const char* title;  // the first comment of its file
};
const BuiltIn built_ins[] = {
    {{"adult", "chatbot"}, &personas::adult::script,
     "りぷ: chatbot の、生意気で皮肉屋の話し相手 / the adult persona of chatbot: a cheeky, sarcastic "
     "conversation partner."},
    {{"baby", "babybot"}, &personas::baby::script, "ぽにちゃん: babybot の赤ちゃん / the baby persona of babybot."},
};

// The built-in persona `name` means, or null for a file.
const BuiltIn* built_in(const char* name)
{
    if (std::strchr(name, '/') || host::read_file(name, nullptr, 0) >= 0) return nullptr;
    for (const BuiltIn& b : built_ins)
        if (b.names[0] == name || b.names[1] == name) return &b;
    return nullptr;
}

// The language messages are told in: the environment's.
const messages::Catalogue* language() { return terminal::message_language(); }

std::string said(const char* text, std::initializer_list<std::string_view> arguments = {})
{
    return messages::said(language(), text, arguments);
}

using terminal::error_text;

void complain(const std::string& line) { terminal::write_message(line + '\n'); }

void tell(const std::string& message) { complain("chatterbot: " + message); }

// A file's problem, as Vim's quickfix and Emacs's compilation mode read it:
// FILE:LINE:COLUMN: message, or FILE:LINE:COLUMN: warning: message.
void tell_problem(const char* path, const persona_file::Problem& p)
{
    complain(said(p.warning ? N_("{1}:{2}:{3}: warning: {4}") : "{1}:{2}:{3}: {4}",
                  {path, std::to_string(p.line), std::to_string(p.column), p.message}));
}

// The whole file, or false with the reason told.  One byte more than a
// persona file (or a transcript) may hold is read, no more: the reader
// tells a persona file that is too large, and this a transcript.
bool read_file(const char* path, std::string& text, std::size_t limit = persona_file::max_file_size)
{
    // As much room as a persona file takes, and four times more while the
    // file fills it: no more memory than the file needs (a page has little).
    long n = 0;
    for (std::size_t room = std::min(limit, persona_file::max_file_size) + 1;; room = std::min(room * 4, limit + 1)) {
        text.resize(room);
        n = host::read_file(path, text.data(), room);
        if (n < 0) {
            tell(said("{1}: {2}", {path, error_text(errno)}));
            text.clear();
            return false;
        }
        if (static_cast<std::size_t>(n) < room || room == limit + 1) break;
    }
    text.resize(static_cast<std::size_t>(n));
    if (limit == persona_file::max_transcript_size && text.size() > limit) {
        tell(said(N_("{1}: a transcript is at most 67108864 bytes (64 MiB)"), {path}));
        return false;
    }
    return true;
}

// Reads and checks one persona, a built-in one as its file; tells its
// problems as FILE:LINE:COLUMN: message, and with told_warnings its
// warnings too, as FILE:LINE:COLUMN: warning: message (the form that Vim's
// quickfix and Emacs's compilation mode read).
bool load(const char* path, persona_file::PersonaFile& persona, bool told_warnings = false)
{
    std::string text;
    if (const BuiltIn* b = built_in(path))
        text = persona_file::file_text(*b->script, b->title);
    else if (!read_file(path, text))
        return false;
    const bool sound = persona.read(text, language());
    if (sound && !told_warnings) return true;
    for (const persona_file::Problem& p : persona.problems())
        if (!sound || p.warning) tell_problem(path, p);
    return sound;
}

// Writes a text to standard output: 0, or 2 with the failure told.
int print(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        tell(said(N_("write error: {1}"), {error_text(errno)}));
        return 2;
    }
    return 0;
}

// --check: 0 when every persona is sound, 1 when one is not, or, with
// --strict, has a warning.
int check(int count, char** paths, bool strict)
{
    bool all_sound = true;
    for (int i = 0; i < count; ++i) {
        persona_file::PersonaFile persona;
        all_sound &= load(paths[i], persona, true);
        if (strict)
            for (const persona_file::Problem& p : persona.problems()) all_sound &= !p.warning;
    }
    return all_sound ? 0 : 1;
}

// The canonical form of a persona: a built-in one's file, or a file read
// and written again, its first comment kept as the title, so that a dump
// dumped again is the same.
int dump(const char* name)
{
    if (const BuiltIn* b = built_in(name)) return print(persona_file::file_text(*b->script, b->title));
    persona_file::PersonaFile persona;
    if (!load(name, persona)) return status_not_run;
    return print(persona_file::file_text(persona.script(), persona.title().empty() ? name : persona.title(),
                                         persona.examples()));
}

// --trace: what answered every turn, one line on standard error.
class TurnTracer final : public programs::Tracer {
public:
    explicit TurnTracer(const persona_file::TurnNames& names) : names_(names) {}
    void turn(const engine::Turn& t) override { complain(names_(t)); }

private:
    persona_file::TurnNames names_;
};

// --test [--update] PERSONA TRANSCRIPT...: 0 when every reply is as
// recorded (or, with --update, every transcript is made to say what the
// persona now says), 1 when one differs (or cannot be updated), 3 when the
// persona or a transcript cannot be read.
int test(const char* name, int count, char** transcripts, bool update)
{
    persona_file::PersonaFile persona;
    const BuiltIn* b = built_in(name);
    if (!b && !load(name, persona)) return status_not_run;
    const engine::PersonaScript& script = b ? *b->script : persona.script();
    const persona_file::TurnNames names(name, script, b ? nullptr : &persona.lines());
    int differing = 0;
    for (int i = 0; i < count; ++i) {
        if (update && !b && host::same_file(transcripts[i], name)) {
            tell(said(N_("{1}: is the persona file, not a transcript"), {transcripts[i]}));
            return status_not_run;
        }
        std::string text;
        if (!read_file(transcripts[i], text, persona_file::max_transcript_size)) return status_not_run;
        persona_file::Transcript t;
        std::vector<persona_file::Problem> problems;
        if (!persona_file::read_transcript(text, t, problems, language())) {
            for (const persona_file::Problem& p : problems) tell_problem(transcripts[i], p);
            return status_not_run;
        }
        persona_file::Replay replay(t, transcripts[i], names, language());
        engine::run_conversation(script, replay);
        replay.finish();
        for (const std::string& line : replay.differences()) complain(line);
        const int differences = replay.difference_count();
        if (differences == 0) continue;
        if (!update) {
            ++differing;
            continue;
        }
        if (!replay.fits()) {
            tell(said(N_("{1}: not updated: its typed lines no longer fit the conversation"), {transcripts[i]}));
            ++differing;
            continue;
        }
        const std::string temporary = std::string(transcripts[i]) + ".new";
        const std::string written = persona_file::updated_transcript(text, replay.now_said());
        std::FILE* out = std::fopen(temporary.c_str(), "wb");
        const bool done = out && std::fwrite(written.data(), 1, written.size(), out) == written.size() &&
                          std::fclose(std::exchange(out, nullptr)) == 0 && std::rename(temporary.c_str(), transcripts[i]) == 0;
        if (!done) {
            tell(said(N_("{1}: not updated: {2}"), {transcripts[i], error_text(errno)}));
            if (out) std::fclose(out);
            std::remove(temporary.c_str());
            ++differing;
            continue;
        }
        complain(said(differences == 1 ? N_("{1}: updated: 1 difference") : N_("{1}: updated: {2} differences"),
                      {transcripts[i], std::to_string(differences)}));
    }
    return differing > 0 ? 1 : 0;
}

// HH:MM:SS, a time of day, into its parts; false for anything else.
bool parse_time(std::string_view text, int& hour, int& minute, int& second)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    auto two = [&](std::size_t at, int most, int& into) {
        if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return false;
        into = (text[at] - '0') * 10 + (text[at + 1] - '0');
        return into <= most;
    };
    return two(0, 23, hour) && two(3, 59, minute) && two(6, 59, second);
}

int usage_error(const char* message, const char* argument = "")
{
    tell(said(message, {argument}));
    terminal::write_message(said(usage));
    return status_not_run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage_error(N_("a persona file is needed"));
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        const std::string text = said(usage);
        if (host::write_message_to_console(1, text)) return 0;
        std::string shown(4 * text.size(), '\0');
        shown.resize(terminal::message_for_terminal(text, shown.data(), shown.size()));
        return print(shown);
    }
    if (first == "--version") return print("chatterbot " CHATTERBOTS_VERSION "\n");
    if (first == "--check") {
        const bool strict = argc > 2 && std::string_view(argv[2]) == "--strict";
        if (argc < 3 + strict) return usage_error(N_("--check needs a file"));
        return check(argc - 2 - strict, argv + 2 + strict, strict);
    }
    if (first == "--test") {
        const bool update = argc > 2 && std::string_view(argv[2]) == "--update";
        if (argc < 4 + update) return usage_error(N_("--test needs a persona and a transcript"));
        return test(argv[2 + update], argc - 3 - update, argv + 3 + update, update);
    }
    if (first == "--dump") {
        if (argc != 3) return usage_error(N_("--dump needs one persona"));
        return dump(argv[2]);
    }
    int at = 1;
    int hour = -1, minute = 0, second = 0;
    bool trace = false;
    const char* record = nullptr;
    for (; at < argc; ++at) {
        const std::string_view option = argv[at];
        if (option == "--trace") {
            trace = true;
        } else if (option == "--record") {
            if (at + 1 >= argc) return usage_error(N_("--record needs a file"));
            record = argv[++at];
        } else if (option == "--at") {
            if (at + 1 >= argc || !parse_time(argv[at + 1], hour, minute, second))
                return usage_error(N_("--at needs a time of day, such as 12:34:56"));
            ++at;
        } else {
            break;
        }
    }
    if (at < argc && std::string_view(argv[at]) == "--") ++at;
    else if (at < argc && argv[at][0] == '-' && argv[at][1] != '\0')
        return usage_error(N_("unknown option '{1}'"), argv[at]);
    if (argc != at + 1) return usage_error(argc <= at ? N_("a persona is needed") : N_("one persona at a time"));

    // Read and checked before anything is said; kept for the whole process.
    // A built-in persona talks from its compiled tables.
    static persona_file::PersonaFile persona;
    const BuiltIn* b = built_in(argv[at]);
    if (!b && !load(argv[at], persona)) return status_not_run;
    const engine::PersonaScript& script = b ? *b->script : persona.script();
    static TurnTracer tracer(persona_file::TurnNames(argv[at], script, b ? nullptr : &persona.lines()));
    int transcript = -1;
    // A transcript written over the persona would lose the persona.
    if (record && !b && host::same_file(record, argv[at])) {
        tell(said(N_("{1}: is the persona file; the transcript would be written over it"), {record}));
        return status_not_run;
    }
    if (record && (transcript = host::create_file(record)) < 0) {
        tell(said("{1}: {2}", {record, error_text(errno)}));
        return status_not_run;
    }
    // The clock the draw is seeded from, set as DOS would set it.
    if (hour >= 0) console::set_time(hour, minute, second);
    if (transcript >= 0) {
        static const char* const recorded = record;
        static programs::RecordingHost recorder(
            transcript, [](int error) { tell(said(N_("{1}: write error: {2}"), {recorded, error_text(error)})); },
            trace ? &tracer : nullptr);
        recorder.put("# A conversation kept by chatterbot --record; hold it again with\n"
                     "#   chatterbot --test PERSONA THIS-FILE\n");
        programs::talk(script, recorder);
    }
    programs::talk(script, trace ? &tracer : nullptr);
}
