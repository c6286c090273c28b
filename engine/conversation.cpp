// The conversation loop and what it is made of: the three reads of the one
// input stream (a word, a line, a byte), keyword matching, the choice among a
// rule's replies and the rendering of a reply.  Start at run_conversation.
#include "engine/conversation.hpp"

#include <algorithm>
#include <cstring>

#include "cp932/cp932.hpp"

namespace engine {

namespace {

// The word read skips these and stops at them; no byte from 0x80 up is one.
constexpr bool is_white(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// A name or a line as the conversation keeps it: the longest prefix of whole
// characters that fits (a lead byte whose trail would not fit goes too),
// seen up to its first zero byte, as a C string would be.
template <std::size_t Size>
class Text {
public:
    void put(char c) { put(&c, 1); }

    void put(const char* bytes, std::size_t n)
    {
        if (n > Size - size_) {
            n = Size - size_;
            overflowed_ = true;
        }
        if (zero_ == Size)
            if (const void* zero = std::memchr(bytes, '\0', n))
                zero_ = size_ + static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
        std::memcpy(text_ + size_, bytes, n);
        size_ += n;
    }

    std::string_view finish()
    {
        if (overflowed_) {
            // Which bytes began a character is known only from the start:
            // a lead byte cut from its trail goes.
            const std::string_view kept(text_, size_);
            std::size_t last = 0;
            for (std::size_t i = 0; i < size_; i += cp932::character_at(kept, i).size) last = i;
            if (size_ > 0 && last == size_ - 1 && cp932::is_lead(static_cast<unsigned char>(text_[last]))) --size_;
        }
        return {text_, std::min(size_, zero_)};
    }

private:
    char text_[Size];
    std::size_t size_ = 0;
    std::size_t zero_ = Size;  // where the first zero byte is kept
    bool overflowed_ = false;
};

// The one input stream and its one read position, over a block the host
// fills when all of it has been read.  What the engine wrote goes out first.
class Input {
public:
    Input(Output& out) : out_(out) {}

    // The next byte without taking it, or end_of_input.
    int peek() { return next_ < end_ || fill() ? static_cast<unsigned char>(*next_) : end_of_input; }

    // The next byte, taken, or end_of_input.
    int take() { return next_ < end_ || fill() ? static_cast<unsigned char>(*next_++) : end_of_input; }

    // The name: white space is skipped, line ends included; then one word is
    // taken, and the white-space byte that ends it stays unread.
    bool name(Text<name_size - 1>& name)
    {
        int c;
        while ((c = peek()) != end_of_input && is_white(c)) ++next_;
        if (c == end_of_input) return false;
        while ((c = peek()) != end_of_input && !is_white(c)) name.put(*next_++);
        return true;
    }

    // A line: every byte up to the next LF, which is taken and not kept.
    // The rest of an overlong line is read and dropped.  A last line without
    // an LF is still a line; no byte at all is no line.
    bool line(Text<line_size - 1>& line)
    {
        if (next_ == end_ && !fill()) return false;
        do {
            const std::size_t left = static_cast<std::size_t>(end_ - next_);
            const char* const lf = static_cast<const char*>(std::memchr(next_, '\n', left));
            line.put(next_, lf ? static_cast<std::size_t>(lf - next_) : left);
            next_ = lf ? lf + 1 : end_;
            if (lf) return true;
        } while (fill());
        return true;
    }

private:
    bool fill()
    {
        out_.write();
        const std::size_t n = out_.host().read_input(block_, sizeof block_);
        next_ = block_;
        end_ = block_ + n;
        return n > 0;
    }

    Output& out_;
    char block_[8192];
    const char* next_ = block_;
    const char* end_ = block_;
};

// The place of the first of `keywords` the text begins with, or npos.
std::size_t first_match(const PersonaScript& script, std::span<const Keyword> keywords, std::string_view text)
{
    for (std::size_t i = 0; i < keywords.size(); ++i)
        if (keyword_matches(script, keywords[i], text)) return i;
    return std::string_view::npos;
}

void render_all(Output& out, const PersonaScript& script, std::span<const Reply> replies, std::string_view line,
                std::string_view name)
{
    for (const Reply& r : replies) render_reply(out, script, r, line, name);
}

}  // namespace

namespace {

// Whether the text begins with the keyword's bytes, of which the first
// `known` are known to be there.  Byte by byte, stopping at the first
// difference: most keywords differ from a line in their first bytes.
bool matches_from(const PersonaScript& script, const Keyword& keyword, std::string_view text, std::size_t known)
{
    if (text.size() < keyword.length) return false;
    const char* const bytes = script.text(keyword.text).data();
    for (std::size_t i = known; i < keyword.length; ++i)
        if (text[i] != bytes[i]) return false;
    return true;
}

}  // namespace

bool keyword_matches(const PersonaScript& script, const Keyword& keyword, std::string_view text)
{
    return matches_from(script, keyword, text, 0);
}

// Rules in order, and their keywords in order, of those whose keyword
// begins with the line's first bytes (the rules' index): a keyword of two
// bytes or more found by the line's first two has them, and the rest of it
// decides.
const Rule* find_rule(const PersonaScript& script, std::string_view line, std::size_t* keyword)
{
    const RuleIndex& index = script.rule_index;
    if (line.empty() || index.first.size() != 256) return nullptr;  // every keyword has a byte
    const std::uint16_t block = index.first[static_cast<unsigned char>(line[0])];
    if (block == 0) return nullptr;
    const std::uint16_t* slots = &index.blocks[std::size_t{block} * index_slots];
    // A one-byte keyword the line begins with matches; one of two bytes or
    // more before it in the rules' order wins when its whole text does.
    const KeywordPlace* first_single =
        slots[single_byte_slot] ? &index.places[index.runs[slots[single_byte_slot] - 1u].start] : nullptr;
    const std::uint16_t run = line.size() >= 2 ? slots[static_cast<unsigned char>(line[1])] : 0;
    if (const IndexRun* longer = run ? &index.runs[run - 1u] : nullptr) {
        for (std::uint32_t i = longer->start; i < longer->start + longer->count; ++i) {
            const KeywordPlace place = index.places[i];
            if (first_single && *first_single < place) break;
            if (matches_from(script, script.rules[place.rule].keywords[place.keyword], line, 2)) {
                if (keyword) *keyword = place.keyword;
                return &script.rules[place.rule];
            }
        }
    }
    if (!first_single) return nullptr;
    if (keyword) *keyword = first_single->keyword;
    return &script.rules[first_single->rule];
}

const Reply& choose_reply(const Rule& rule, int draw) { return rule.replies[reply_for(rule.pick, draw)]; }

// A piece that does not fit: what is there goes first, then the piece,
// alone if it is larger than the buffer.
void Output::add_alone(std::string_view piece)
{
    write();
    if (piece.size() > sizeof buffer_) return host_.write_text(piece);
    std::memcpy(buffer_, piece.data(), piece.size());
    size_ = piece.size();
}

void Output::write()
{
    if (size_ > 0) host_.write_text({buffer_, size_});
    size_ = 0;
}

void render_reply(Output& out, const PersonaScript& script, const Reply& reply, std::string_view line,
                  std::string_view name)
{
    if (reply.flood_count > 0) {
        const std::string_view flood_text = script.text(reply.flood_text);
        for (int i = 0; i < reply.flood_count; ++i) out.add(flood_text);
        out.write();
        out.host().clear_screen();
    }
    // Colour, body, reset and ending, as they lie together (lay_out_reply),
    // cut where an argument goes.  A sound script has an argument for every
    // "%s" (see check_reply): a body without arguments is written as it
    // is, without a look for one.
    std::string_view written = script.text(written_text(reply));
    std::string_view body = script.text(reply.body);
    for (std::size_t arg = 0, at; arg < reply.arg_count && (at = body.find("%s")) != std::string_view::npos; ++arg) {
        const std::size_t before = static_cast<std::size_t>(body.data() - written.data()) + at;
        out.add({written.data(), before});
        out.add(reply.args[arg] == ReplyArg::Line ? line : name);
        written.remove_prefix(before + 2);
        body.remove_prefix(at + 2);
    }
    out.add(written);
}

int run_conversation(const PersonaScript& script, Host& host)
{
    Output out(host);
    Input input(out);
    Text<name_size - 1> name;
    Generator generator;

    int hour, minute, second;
    host.get_time(hour, minute, second);
    seed_random(generator, static_cast<std::uint16_t>(static_cast<std::int16_t>(minute) *
                                                       static_cast<std::int16_t>(second)));

    const std::string_view prompt = script.text(script.prompt);
    render_all(out, script, script.greetings, {}, {});
    out.add(prompt);

    // Every way out: what is written goes out first.
    auto end = [&](int status) {
        out.write();
        return status;
    };
    // End of input at any read: one line end, so that the shell's prompt
    // starts on a line of its own, and status 0.
    auto input_ended = [&] {
        out.add("\n");
        return end(status_end_of_input);
    };

    if (!input.name(name)) return input_ended();
    const std::string_view the_name = name.finish();
    render_reply(out, script,
                 keyword_matches(script, script.special_name, the_name) ? script.special_name_reply
                                                                        : script.default_name_reply,
                 {}, the_name);

    for (int turns = 0;;) {
        const std::int16_t draw = next_draw(generator, script.draw_scale);
        Text<line_size - 1> line;
        if (!input.line(line)) return input_ended();
        const std::string_view the_line = line.finish();

        Turn turn;
        turn.number = ++turns;
        turn.draw = draw;
        constexpr std::size_t none = std::string_view::npos;
        if (const Rule* rule = find_rule(script, the_line, &turn.keyword)) {
            turn.by = Turn::By::rule;
            turn.item = static_cast<std::size_t>(rule - script.rules.data());
            turn.reply = reply_for(rule->pick, draw);
            host.traced(turn);
            render_reply(out, script, rule->replies[turn.reply], the_line, the_name);
        } else if (const std::size_t exit_word = first_match(script, script.exit_words, the_line); exit_word != none) {
            turn.by = Turn::By::exit_word;
            turn.item = exit_word;
            host.traced(turn);
            render_reply(out, script, script.exit_message, the_line, the_name);
            out.write();
            host.ring_bell();
            return end(status_ended);
        } else if (const std::size_t quit_key = first_match(script, script.quit_keys, the_line); quit_key != none) {
            turn.by = Turn::By::quit_key;
            turn.item = quit_key;
            host.traced(turn);
            render_reply(out, script, script.quit_question, the_line, the_name);
            out.add(script.text(script.answer_prompt));
            // The quit answer is one byte; the rest of its line is the next turn.
            const int answer = input.take();
            if (answer == end_of_input) return input_ended();
            if (answer == 'Y' || answer == 'y') {
                render_all(out, script, script.farewells, the_line, the_name);
                return end(status_ended);
            }
        } else {
            turn.item = static_cast<std::size_t>(draw);
            host.traced(turn);
            render_reply(out, script, script.idle_remarks[turn.item], the_line, the_name);
        }
        out.add(prompt);
    }
}

}  // namespace engine
