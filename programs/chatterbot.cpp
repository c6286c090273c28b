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
#include "pc9801/sequences.hpp"
#include "persona_file/notation.hpp"
#include "persona_file/persona_file.hpp"
#include "persona_file/transcript.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "programs/talk.hpp"

namespace {

// Nothing was run: the arguments were wrong, or the file could not be read
// or did not pass the check.
constexpr int status_not_run = 3;

constexpr const char* usage =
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
    "The file format is described in chatterbot-persona(5).\n";

// The built-in personas, by the names they are taken by.
struct BuiltIn {
    std::string_view names[2];
    const engine::PersonaScript* script;
    const char* title;  // the first comment of its file
};
const BuiltIn built_ins[] = {
    {{"adult", "chatbot"}, &personas::adult::script,
     "りぷ, the adult persona of chatbot: a cheeky, sarcastic conversation partner."},
    {{"baby", "babybot"}, &personas::baby::script, "ぽにちゃん, the baby persona of babybot."},
};

// The built-in persona `name` means, or null for a file.
const BuiltIn* built_in(const char* name)
{
    if (std::strchr(name, '/') || host::read_file(name, nullptr, 0) >= 0) return nullptr;
    for (const BuiltIn& b : built_ins)
        if (b.names[0] == name || b.names[1] == name) return &b;
    return nullptr;
}

void tell(const std::string& message) { std::fprintf(stderr, "chatterbot: %s\n", message.c_str()); }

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
            tell(std::string(path) + ": " + std::strerror(errno));
            text.clear();
            return false;
        }
        if (static_cast<std::size_t>(n) < room || room == limit + 1) break;
    }
    text.resize(static_cast<std::size_t>(n));
    if (limit == persona_file::max_transcript_size && text.size() > limit) {
        tell(std::string(path) + ": a transcript is at most 67108864 bytes (64 MiB)");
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
    const bool sound = persona.read(text);
    if (sound && !told_warnings) return true;
    for (const persona_file::Problem& p : persona.problems())
        if (!sound || p.warning)
            std::fprintf(stderr, "%s:%zu:%zu: %s%s\n", path, p.line, p.column, p.warning ? "warning: " : "",
                         p.message.c_str());
    return sound;
}

// Writes a text to standard output: 0, or 2 with the failure told.
int print(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        tell(std::string("write error: ") + std::strerror(errno));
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

// What answered a turn, as the trace and --test name it, with the line of
// the file it was written on (FILE:LINE: ...), or, for a built-in persona,
// the rule's number: "PERSONA:LINE: turn 2, draw 5: rule 3, keyword "金",
// reply 1 of 1".
class TurnNames {
public:
    TurnNames(const char* name, const engine::PersonaScript& script, const persona_file::PersonaFile::Lines* lines)
        : name_(name), script_(script), lines_(lines)
    {
    }

    std::string operator()(const engine::Turn& t) const
    {
        char line[1024], where[512] = "", keyword[600];
        auto at = [&](const std::vector<std::size_t>* lines, std::size_t item) {
            if (lines && item < lines->size()) std::snprintf(where, sizeof where, "%s:%zu: ", name_, (*lines)[item]);
        };
        switch (t.by) {
        case engine::Turn::By::rule: {
            const engine::Rule& rule = script_.rules[t.item];
            at(lines_ ? &lines_->rules : nullptr, t.item);
            std::snprintf(line, sizeof line, "%sturn %d, draw %d: rule %zu, keyword %s, reply %zu of %zu", where,
                          t.number, t.draw, t.item + 1, shown(rule.keywords[t.keyword], keyword), t.reply + 1,
                          engine::reply_count(rule));
            break;
        }
        case engine::Turn::By::exit_word:
            at(lines_ ? &lines_->exit_words : nullptr, t.item);
            std::snprintf(line, sizeof line, "%sturn %d, draw %d: exit word %s", where, t.number, t.draw,
                          shown(script_.exit_words[t.item], keyword));
            break;
        case engine::Turn::By::quit_key:
            at(lines_ ? &lines_->quit_keys : nullptr, t.item);
            std::snprintf(line, sizeof line, "%sturn %d, draw %d: quit key %s", where, t.number, t.draw,
                          shown(script_.quit_keys[t.item], keyword));
            break;
        case engine::Turn::By::idle_remark:
            at(lines_ ? &lines_->idle_remarks : nullptr, t.item);
            std::snprintf(line, sizeof line, "%sturn %d, draw %d: no rule, idle remark %zu", where, t.number, t.draw,
                          t.item);
            break;
        }
        return line;
    }

private:
    // A keyword in double quotes, its CP932 as UTF-8, at `out` (600 bytes).
    const char* shown(const engine::Keyword& k, char* out) const
    {
        const std::string_view bytes = script_.text(k.text);
        std::size_t n = 0;
        out[n++] = '"';
        for (std::size_t i = 0; i < bytes.size() && n + 5 < 600; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            unsigned code = c;
            if (cp932::is_lead(c) && i + 1 < bytes.size()) code = unsigned{c} << 8 | static_cast<unsigned char>(bytes[++i]);
            n += cp932::put_utf8(code < 0x20 ? U'?' : cp932::code_point_of(code), out + n);
        }
        out[n++] = '"';
        out[n] = '\0';
        return out;
    }

    const char* name_;
    const engine::PersonaScript& script_;
    const persona_file::PersonaFile::Lines* lines_;
};

// --trace: what answered every turn, one line on standard error.
class TurnTracer final : public programs::Tracer {
public:
    explicit TurnTracer(const TurnNames& names) : names_(names) {}
    void turn(const engine::Turn& t) override { std::fprintf(stderr, "%s\n", names_(t).c_str()); }

private:
    TurnNames names_;
};

// --record: the conversation, as it passes through the console, kept as a
// transcript: each time the engine reads, what it wrote before (said) and
// then the line it is given (typed; one line a read, so that the
// transcript takes turns as the conversation does); the last said when the
// process ends.
class RecordingHost final : public programs::ConsoleHost {
public:
    RecordingHost(int file, const char* name, programs::Tracer* tracer) : ConsoleHost(tracer), file_(file), name_(name) {}

    // The last said, and the file closed: a transcript that could not all
    // be written is told, and the status is the one of output that failed.
    int finished(int status) override
    {
        write_said();
        if (file_ >= 0 && !host::close_file(file_) && !error_) error_ = errno ? errno : EIO;
        file_ = -1;
        if (!error_) return status;
        tell(std::string(name_) + ": write error: " + std::strerror(error_));
        return dos::stream_failed;
    }

    std::size_t read_input(char* into, std::size_t room) override
    {
        write_said();
        if (next_ == end_) {
            next_ = 0;
            end_ = ConsoleHost::read_input(block_, sizeof block_);
            if (end_ == 0) {
                put(persona_file::transcript_line(true, ""));  // the end of input
                return 0;
            }
        }
        const char* lf = static_cast<const char*>(std::memchr(block_ + next_, '\n', end_ - next_));
        const std::size_t n = std::min(room, (lf ? static_cast<std::size_t>(lf - block_) + 1 : end_) - next_);
        std::memcpy(into, block_ + next_, n);
        next_ += n;
        put(persona_file::transcript_line(true, {into, n}));
        return n;
    }
    void write_text(std::string_view text) override
    {
        said_ += text;
        ConsoleHost::write_text(text);
    }
    void get_time(int& hour, int& minute, int& second) override
    {
        ConsoleHost::get_time(hour, minute, second);
        char line[32];
        std::snprintf(line, sizeof line, "start %02d:%02d:%02d\n", hour, minute, second);
        put(line);
    }
    void ring_bell() override
    {
        said_ += '\x07';
        ConsoleHost::ring_bell();
    }
    void clear_screen() override
    {
        said_ += pc9801::clear_screen;
        ConsoleHost::clear_screen();
    }

    // A line of the transcript; a failure is kept, and told at the end.
    void put(const std::string& line)
    {
        if (error_ || file_ < 0) return;
        errno = 0;
        if (!host::write_file(file_, line)) error_ = errno ? errno : EIO;
    }

private:
    void write_said()
    {
        if (said_.empty()) return;
        put(persona_file::transcript_line(false, said_));
        said_.clear();
    }

    int file_;
    const char* name_;
    int error_ = 0;
    std::string said_;
    char block_[8192];
    std::size_t next_ = 0, end_ = 0;
};

// A said text in the persona file's notation: each coloured run as its
// colour word and its text in quotes ("cyan "ふーん""), and what lies
// between them as a text of its own.
std::string in_notation(std::string_view said)
{
    std::string out;
    auto add = [&](std::string piece) {
        if (!out.empty()) out += ' ';
        out += piece;
    };
    for (std::size_t i = 0; i < said.size();) {
        std::size_t colour = 0;
        while (colour < std::size(pc9801::colours) && !said.substr(i).starts_with(pc9801::colours[colour])) ++colour;
        if (colour < std::size(pc9801::colours)) {
            const std::size_t body = i + pc9801::colours[colour].size();
            const std::size_t end = said.find(pc9801::default_attributes, body);
            if (end != std::string_view::npos) {
                add(std::string(persona_file::colour_words[colour]) + " " + persona_file::quoted(said.substr(body, end - body)));
                i = end + pc9801::default_attributes.size();
                continue;
            }
        }
        std::size_t next = said.find('\x1b', i + 1);
        while (next != std::string_view::npos &&
               std::none_of(std::begin(pc9801::colours), std::end(pc9801::colours),
                            [&](std::string_view c) { return said.substr(next).starts_with(c); }))
            next = said.find('\x1b', next + 1);
        const std::size_t end = next == std::string_view::npos ? said.size() : next;
        add(persona_file::quoted(said.substr(i, end - i)));
        i = end;
    }
    return out.empty() ? "\"\"" : out;
}

// The two texts cut to what lies around their first difference.
void cut_around_difference(std::string& one, std::string& other)
{
    constexpr std::size_t around = 60;
    std::size_t d = 0;
    while (d < one.size() && d < other.size() && one[d] == other[d]) ++d;
    auto cut = [&](std::string& s) {
        std::size_t from = d > around ? d - around : 0, to = std::min(s.size(), d + around);
        while (from > 0 && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) --from;
        while (to < s.size() && (static_cast<unsigned char>(s[to]) & 0xC0) == 0x80) ++to;
        s = (from > 0 ? "…" : "") + s.substr(from, to - from) + (to < s.size() ? "…" : "");
    };
    cut(one), cut(other);
}

// --test: a transcript held again with the persona, in-process: the clock
// at its start, its typed lines given one at a time, read for read, and
// what the persona says before each read, and at the end, held to what
// the transcript says.  Each difference names the transcript's line and
// what in the persona answered the turn; what the persona now says is kept
// for --update.
class ReplayHost final : public engine::Host {
public:
    ReplayHost(const persona_file::Transcript& t, const char* name, const TurnNames& names)
        : t_(t), name_(name), names_(names)
    {
    }

    std::size_t read_input(char* into, std::size_t room) override
    {
        if (typed_at_ == 0) compare_said();
        if (next_ >= t_.entries.size() || !t_.entries[next_].typed) return 0;
        const std::string& bytes = t_.entries[next_].bytes;
        if (bytes.empty()) return ++next_, 0;  // the end of input
        const std::size_t n = std::min(room, bytes.size() - typed_at_);
        std::memcpy(into, bytes.data() + typed_at_, n);
        typed_at_ += n;
        if (typed_at_ == bytes.size()) typed_at_ = 0, ++next_;
        return n;
    }
    void write_text(std::string_view text) override { said_ += text; }
    void get_time(int& hour, int& minute, int& second) override
    {
        hour = t_.hour, minute = t_.minute, second = t_.second;
    }
    void ring_bell() override { said_ += '\x07'; }
    void clear_screen() override { said_ += pc9801::clear_screen; }
    void traced(const engine::Turn& turn) override { spoke_ = names_(turn); }

    // After the conversation: the last said, and what was never reached.
    // The number of differences; `fits` whether only the texts said differ,
    // so that the persona's own can take their places.
    int finish()
    {
        compare_said();
        if (next_ < t_.entries.size()) {
            std::fprintf(stderr, "%s:%zu: the conversation ended before this line\n", name_, t_.entries[next_].line);
            ++differences_;
            fits_ = false;
        }
        return differences_;
    }
    bool fits() const { return fits_; }
    // What the persona said in place of each said entry, by its line.
    const std::vector<std::pair<std::size_t, std::string>>& now_said() const { return now_; }

private:
    void compare_said()
    {
        const std::string spoke = spoke_.empty() ? "before the first turn" : "by " + spoke_;
        if (next_ >= t_.entries.size() || t_.entries[next_].typed) {
            if (!said_.empty()) {
                std::fprintf(stderr, "%s:%zu: the persona says more than the transcript has, %s:\n%s:%zu:   %s\n", name_,
                             t_.entries.empty() ? 1 : t_.entries.back().line, spoke.c_str(), name_,
                             t_.entries.empty() ? 1 : t_.entries.back().line, cut(in_notation(said_)).c_str());
                ++differences_;
                fits_ = false;
            }
        } else {
            const persona_file::Transcript::Entry& e = t_.entries[next_++];
            now_.emplace_back(e.line, said_);
            if (e.bytes != said_) {
                std::string recorded = in_notation(e.bytes), now = in_notation(said_);
                cut_around_difference(recorded, now);
                std::fprintf(stderr, "%s:%zu: the persona says otherwise, %s:\n%s:%zu:   recorded: %s\n%s:%zu:   now:      %s\n",
                             name_, e.line, spoke.c_str(), name_, e.line, recorded.c_str(), name_, e.line, now.c_str());
                ++differences_;
            }
        }
        said_.clear();
    }

    static std::string cut(std::string text)
    {
        std::string none;
        cut_around_difference(text, none);
        return text;
    }

    const persona_file::Transcript& t_;
    const char* name_;
    const TurnNames& names_;
    std::size_t next_ = 0, typed_at_ = 0;
    std::string said_, spoke_;
    std::vector<std::pair<std::size_t, std::string>> now_;
    int differences_ = 0;
    bool fits_ = true;
};

// A transcript with each said line replaced by what the persona now says;
// comments, typed lines and everything else as they were.
std::string updated(std::string_view text, const std::vector<std::pair<std::size_t, std::string>>& now)
{
    std::string out;
    std::size_t number = 1, k = 0;
    for (std::size_t from = 0; from < text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        std::string_view line = text.substr(from, end - from);
        from = end + 1;
        if (k < now.size() && now[k].first == number) {
            const std::size_t indent = line.find_first_not_of(" \t");
            out += std::string(line.substr(0, indent)) + persona_file::transcript_line(false, now[k++].second);
        } else {
            out += std::string(line) + (end < text.size() ? "\n" : "");
        }
    }
    return out;
}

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
    const TurnNames names(name, script, b ? nullptr : &persona.lines());
    int differing = 0;
    for (int i = 0; i < count; ++i) {
        if (update && !b && host::same_file(transcripts[i], name)) {
            tell(std::string(transcripts[i]) + ": is the persona file, not a transcript");
            return status_not_run;
        }
        std::string text;
        if (!read_file(transcripts[i], text, persona_file::max_transcript_size)) return status_not_run;
        persona_file::Transcript t;
        std::vector<persona_file::Problem> problems;
        if (!persona_file::read_transcript(text, t, problems)) {
            for (const persona_file::Problem& p : problems)
                std::fprintf(stderr, "%s:%zu:%zu: %s\n", transcripts[i], p.line, p.column, p.message.c_str());
            return status_not_run;
        }
        ReplayHost host(t, transcripts[i], names);
        engine::run_conversation(script, host);
        const int differences = host.finish();
        if (differences == 0) continue;
        if (!update) {
            ++differing;
            continue;
        }
        if (!host.fits()) {
            tell(std::string(transcripts[i]) + ": not updated: its typed lines no longer fit the conversation");
            ++differing;
            continue;
        }
        const std::string temporary = std::string(transcripts[i]) + ".new";
        const std::string written = updated(text, host.now_said());
        std::FILE* out = std::fopen(temporary.c_str(), "wb");
        const bool done = out && std::fwrite(written.data(), 1, written.size(), out) == written.size() &&
                          std::fclose(std::exchange(out, nullptr)) == 0 && std::rename(temporary.c_str(), transcripts[i]) == 0;
        if (!done) {
            tell(std::string(transcripts[i]) + ": not updated: " + std::strerror(errno));
            if (out) std::fclose(out);
            std::remove(temporary.c_str());
            ++differing;
            continue;
        }
        std::fprintf(stderr, "%s: updated: %d difference%s\n", transcripts[i], differences, differences == 1 ? "" : "s");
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
    // A translation is never a format: its %s is the argument, and every
    // other byte of it stands as it is.
    std::string line = host::translated(message);
    if (const std::size_t at = line.find("%s"); at != std::string::npos) line.replace(at, 2, argument);
    tell(line);
    std::fputs(host::translated(usage), stderr);
    return status_not_run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage_error("a persona file is needed");
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") return print(host::translated(usage));
    if (first == "--version") return print("chatterbot " CHATTERBOTS_VERSION "\n");
    if (first == "--check") {
        const bool strict = argc > 2 && std::string_view(argv[2]) == "--strict";
        if (argc < 3 + strict) return usage_error("--check needs a file");
        return check(argc - 2 - strict, argv + 2 + strict, strict);
    }
    if (first == "--test") {
        const bool update = argc > 2 && std::string_view(argv[2]) == "--update";
        if (argc < 4 + update) return usage_error("--test needs a persona and a transcript");
        return test(argv[2 + update], argc - 3 - update, argv + 3 + update, update);
    }
    if (first == "--dump") {
        if (argc != 3) return usage_error("--dump needs one persona");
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
            if (at + 1 >= argc) return usage_error("--record needs a file");
            record = argv[++at];
        } else if (option == "--at") {
            if (at + 1 >= argc || !parse_time(argv[at + 1], hour, minute, second))
                return usage_error("--at needs a time of day, such as 12:34:56");
            ++at;
        } else {
            break;
        }
    }
    if (at < argc && std::string_view(argv[at]) == "--") ++at;
    else if (at < argc && argv[at][0] == '-' && argv[at][1] != '\0')
        return usage_error("unknown option '%s'", argv[at]);
    if (argc != at + 1) return usage_error(argc <= at ? "a persona is needed" : "one persona at a time");

    // Read and checked before anything is said; kept for the whole process.
    // A built-in persona talks from its compiled tables.
    static persona_file::PersonaFile persona;
    const BuiltIn* b = built_in(argv[at]);
    if (!b && !load(argv[at], persona)) return status_not_run;
    const engine::PersonaScript& script = b ? *b->script : persona.script();
    static TurnTracer tracer(TurnNames(argv[at], script, b ? nullptr : &persona.lines()));
    int transcript = -1;
    // A transcript written over the persona would lose the persona.
    if (record && !b && host::same_file(record, argv[at])) {
        tell(std::string(record) + ": is the persona file; the transcript would be written over it");
        return status_not_run;
    }
    if (record && (transcript = host::create_file(record)) < 0) {
        tell(std::string(record) + ": " + std::strerror(errno));
        return status_not_run;
    }
    // The clock the draw is seeded from, set as DOS would set it.
    if (hour >= 0) console::set_time(hour, minute, second);
    if (transcript >= 0) {
        static RecordingHost recorder(transcript, record, trace ? &tracer : nullptr);
        recorder.put("# A conversation kept by chatterbot --record; hold it again with\n"
                     "#   chatterbot --test PERSONA THIS-FILE\n");
        programs::talk(script, recorder);
    }
    programs::talk(script, trace ? &tracer : nullptr);
}
