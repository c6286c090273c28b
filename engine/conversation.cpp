// The conversation loop and what it is made of: the three reads of the one
// input stream (a word, a line, a byte), keyword matching, the choice among a
// rule's replies and the rendering of a reply.  Start at run_conversation.
#include "engine/conversation.hpp"

#include <algorithm>
#include <cstring>

#include "console/sequences.hpp"

namespace engine {

namespace {

// The colour sequences of the console, and the reset that ends every reply.
constexpr const auto& colour_sequences = console::sequences::colours;
constexpr std::string_view reset_sequence = console::sequences::default_attributes;

constexpr double band_divisor = 20.0;

constexpr double band_scale(Pick pick)
{
    switch (pick) {
    case Pick::Fixed: return 0.0;
    case Pick::Three: return 2.0;
    case Pick::ThreeWide: return 2.2;
    case Pick::Four: return 3.0;
    }
    return 0.0;
}

// The word read skips these and stops at them; no byte from 0x80 up is one.
constexpr bool is_white(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// The first byte of a double-byte CP932 character.
constexpr bool is_lead_byte(int c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A fixed buffer that keeps the longest prefix of whole characters that fits;
// bytes beyond it are dropped, never stored.
class BoundedText {
public:
    BoundedText(char* data, std::size_t capacity) : data_(data), capacity_(capacity) {}

    void add(int c)
    {
        if (full_) return;
        if (size_ == capacity_) {
            full_ = true;
            if (pair_open_) --size_;  // a lead byte whose trail does not fit goes too
            return;
        }
        data_[size_++] = static_cast<char>(c);
        pair_open_ = !pair_open_ && is_lead_byte(c);
    }

    void finish() { data_[size_] = '\0'; }

private:
    char* data_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    bool pair_open_ = false;  // the last byte stored began a double-byte character
    bool full_ = false;
};

// A reply put together before it is written, so that it goes out as one
// text; one longer than the buffer goes out in pieces, in order.
class ReplyText {
public:
    explicit ReplyText(Host& host) : host_(host) {}

    void add(std::string_view piece)
    {
        if (size_ + piece.size() > sizeof buffer_) {
            write();
            if (piece.size() > sizeof buffer_) return host_.write_text(piece);
        }
        std::memcpy(buffer_ + size_, piece.data(), piece.size());
        size_ += piece.size();
    }

    void write()
    {
        if (size_ > 0) host_.write_text({buffer_, size_});
        size_ = 0;
    }

private:
    Host& host_;
    char buffer_[2048];  // a body, five arguments of a whole line each, and the rest
    std::size_t size_ = 0;
};

// The name: white space is skipped, line ends included; then one word is
// taken, and the white-space byte that ends it stays unread.
bool read_name(Host& host, char (&name)[name_size])
{
    int c;
    while ((c = host.peek_byte()) != end_of_input && is_white(c)) host.read_byte();
    if (c == end_of_input) return false;
    BoundedText text(name, name_size - 1);
    while ((c = host.peek_byte()) != end_of_input && !is_white(c)) text.add(host.read_byte());
    text.finish();
    return true;
}

// A line: every byte up to the next LF, which is taken and not stored.  The
// rest of an overlong line is read and dropped.  A last line without an LF is
// still a line; no byte at all is no line.
bool read_line(Host& host, char (&line)[line_size])
{
    int c = host.read_byte();
    if (c == end_of_input) return false;
    BoundedText text(line, line_size - 1);
    for (; c != end_of_input && c != '\n'; c = host.read_byte()) text.add(c);
    text.finish();
    return true;
}

// A buffer as the C string it holds: up to its first zero byte.
std::string_view text_of(const char* buffer) { return {buffer, std::strlen(buffer)}; }

bool any_matches(std::span<const Keyword> keywords, std::string_view text)
{
    for (const Keyword& k : keywords)
        if (keyword_matches(k, text)) return true;
    return false;
}

void render_all(Host& host, std::span<const Reply> replies, std::string_view line, std::string_view name)
{
    for (const Reply& r : replies) render_reply(host, r, line, name);
}

}  // namespace

// Byte by byte, stopping at the first difference: most keywords differ from
// a line in their first or second byte.
bool keyword_matches(const Keyword& keyword, std::string_view text)
{
    if (text.size() < keyword.length) return false;
    for (std::size_t i = 0; i < keyword.length; ++i)
        if (text[i] != keyword.text[i]) return false;
    return true;
}

// Through the index, only the keywords that begin with the line's first two
// bytes are compared, in the order the rules are tried.  Without one, a
// keyword whose first two bytes differ from the line's is passed over
// without comparing its text; one-byte keywords compare the first byte.
const Rule* find_rule(const PersonaScript& script, std::string_view line)
{
    const std::uint16_t head = Keyword::head_of(line);
    if (!script.keyword_index.empty()) {
        if (line.size() < 2) return nullptr;  // every indexed keyword has two bytes or more
        auto entry = std::lower_bound(script.keyword_index.begin(), script.keyword_index.end(), head,
                                      [](const KeywordEntry& e, std::uint16_t h) { return e.head < h; });
        for (; entry != script.keyword_index.end() && entry->head == head; ++entry) {
            const Rule& rule = script.rules[entry->rule];
            if (keyword_matches(rule.keywords[entry->keyword], line)) return &rule;
        }
        return nullptr;
    }
    for (const Rule& rule : script.rules)
        for (const Keyword& keyword : rule.keywords) {
            if (keyword.length == 0) break;  // the rule's keywords end here
            if ((head & keyword.mask) == keyword.head && keyword_matches(keyword, line)) return &rule;
        }
    return nullptr;
}

int band_for(Pick pick, int draw)
{
    return static_cast<std::int16_t>(draw / band_divisor * band_scale(pick));
}

const Reply& choose_reply(const Rule& rule, int draw)
{
    if (rule.pick == Pick::Fixed) return rule.replies[0];
    // Band 1 is Reply 1, band 2 Reply 2, band 3 Reply 3 of four; every other
    // band, 0 included, is the last reply.
    const std::size_t last = replies_needed(rule.pick) - 1;
    const int band = band_for(rule.pick, draw);
    if (band >= 1 && static_cast<std::size_t>(band) <= last) return rule.replies[static_cast<std::size_t>(band - 1)];
    return rule.replies[last];
}

void render_reply(Host& host, const Reply& reply, std::string_view line, std::string_view name)
{
    for (int i = 0; i < reply.flood_count; ++i) host.write_text(reply.flood_text);
    if (reply.flood_count > 0) host.clear_screen();

    // The reply goes out as one text: colour, body with its arguments, reset, ending.
    ReplyText text(host);
    text.add(colour_sequences[static_cast<std::size_t>(reply.colour)]);
    std::string_view body = reply.body;
    std::size_t arg = 0;
    for (std::size_t at; (at = body.find("%s")) != std::string_view::npos; body.remove_prefix(at + 2)) {
        text.add(body.substr(0, at));
        if (arg < reply.arg_count) text.add(reply.args[arg] == ReplyArg::Line ? line : name);
        ++arg;
    }
    text.add(body);
    text.add(reset_sequence);
    text.add(reply.ending);
    text.write();
}

int run_conversation(const PersonaScript& script, Host& host)
{
    char name[name_size] = {};
    char line[line_size] = {};
    Generator generator;

    int hour, minute, second;
    host.get_time(hour, minute, second);
    seed_random(generator, static_cast<std::uint16_t>(static_cast<std::int16_t>(minute) *
                                                       static_cast<std::int16_t>(second)));

    render_all(host, script.greetings, {}, {});
    host.write_text(script.prompt);

    // End of input at any read: one line end, so that the shell's prompt
    // starts on a line of its own, and status 0.
    auto input_ended = [&] {
        host.write_text("\n");
        return status_end_of_input;
    };

    if (!read_name(host, name)) return input_ended();
    const std::string_view the_name = text_of(name);
    render_reply(host,
                 keyword_matches(script.special_name, the_name) ? script.special_name_reply
                                                                : script.default_name_reply,
                 {}, the_name);

    for (;;) {
        const std::int16_t draw = next_draw(generator, script.draw_scale);
        if (!read_line(host, line)) return input_ended();
        const std::string_view the_line = text_of(line);

        if (const Rule* rule = find_rule(script, the_line)) {
            render_reply(host, choose_reply(*rule, draw), the_line, the_name);
        } else if (any_matches(script.exit_words, the_line)) {
            render_reply(host, script.exit_message, the_line, the_name);
            host.ring_bell();
            return status_ended;
        } else if (any_matches(script.quit_keys, the_line)) {
            render_reply(host, script.quit_question, the_line, the_name);
            host.write_text(script.answer_prompt);
            // The quit answer is one byte; the rest of its line is the next turn.
            const int answer = host.read_byte();
            if (answer == end_of_input) return input_ended();
            if (answer == 'Y' || answer == 'y') {
                render_all(host, script.farewells, the_line, the_name);
                return status_ended;
            }
        } else {
            render_reply(host, script.idle_remarks[static_cast<std::size_t>(draw)], the_line, the_name);
        }
        host.write_text(script.prompt);
    }
}

}  // namespace engine
