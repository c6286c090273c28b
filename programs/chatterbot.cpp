// chatterbot: a conversation with the persona a persona file describes;
// or persona files checked; or a built-in persona written as a file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "persona_file/persona_file.hpp"
#include "personas/adult/script.hpp"
#include "personas/baby/script.hpp"
#include "programs/talk.hpp"

namespace {

// Nothing was run: the arguments were wrong, or the file could not be read
// or did not pass the check.
constexpr int status_not_run = 3;

constexpr const char* usage =
    "usage: chatterbot FILE               hold a conversation with the persona in FILE\n"
    "       chatterbot --check FILE...    check persona files, telling every problem\n"
    "       chatterbot --dump adult|baby  write a built-in persona as a file\n"
    "       chatterbot --help | --version\n"
    "The file format is described in chatterbot-persona(5).\n";

void tell(const std::string& message) { std::fprintf(stderr, "chatterbot: %s\n", message.c_str()); }

// The whole file, or false with the reason told.  One byte more than a
// persona file may hold is read, no more: the reader tells it is too large.
bool read_file(const char* path, std::string& text)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        tell(std::string(path) + ": " + std::strerror(errno));
        return false;
    }
    char block[65536];
    std::size_t n;
    while (text.size() <= persona_file::max_file_size && (n = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, std::min(n, persona_file::max_file_size + 1 - text.size()));
    const bool failed = std::ferror(file);
    const int error = errno;
    std::fclose(file);
    if (failed) tell(std::string(path) + ": " + std::strerror(error));
    return !failed;
}

// Reads and checks one file; tells its problems as FILE:LINE:COLUMN: message.
bool load(const char* path, persona_file::PersonaFile& persona)
{
    std::string text;
    if (!read_file(path, text)) return false;
    if (persona.read(text)) return true;
    for (const persona_file::Problem& p : persona.problems())
        std::fprintf(stderr, "%s:%zu:%zu: %s\n", path, p.line, p.column, p.message.c_str());
    return false;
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

int check(int count, char** paths)
{
    bool all_sound = true;
    for (int i = 0; i < count; ++i) {
        persona_file::PersonaFile persona;
        all_sound &= load(paths[i], persona);
    }
    return all_sound ? 0 : 1;
}

int dump(std::string_view name)
{
    std::string text;
    if (name == "adult")
        text = persona_file::file_text(personas::adult::script,
                                         "りぷ, the adult persona of chatbot: a cheeky, sarcastic conversation partner.");
    else if (name == "baby")
        text = persona_file::file_text(personas::baby::script, "ぽにちゃん, the baby persona of babybot.");
    else {
        tell("no built-in persona '" + std::string(name) + "'; there are adult and baby");
        return status_not_run;
    }
    return print(text);
}

int usage_error(const std::string& message)
{
    tell(message);
    std::fputs(usage, stderr);
    return status_not_run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage_error("a persona file is needed");
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") return print(usage);
    if (first == "--version") return print("chatterbot " CHATTERBOTS_VERSION "\n");
    if (first == "--check") {
        if (argc < 3) return usage_error("--check needs a file");
        return check(argc - 2, argv + 2);
    }
    if (first == "--dump") {
        if (argc != 3) return usage_error("--dump needs one name: adult or baby");
        return dump(argv[2]);
    }
    int at = 1;
    if (first == "--") ++at;
    else if (first.size() > 1 && first[0] == '-') return usage_error("unknown option '" + std::string(first) + "'");
    if (argc != at + 1) return usage_error(argc <= at ? "a persona file is needed" : "one persona file at a time");

    // Read and checked before anything is said; kept for the whole process.
    static persona_file::PersonaFile persona;
    if (!load(argv[at], persona)) return status_not_run;
    programs::talk(persona.script());
}
