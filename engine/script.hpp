// The persona data model: everything a persona is, as constant data the
// conversation engine runs, and the draw that picks among its replies.  A
// built-in script is written in the notation (engine/notation.hpp) as
// tables of rows, e.g.
//
//     {{"はい"_sj, "うむ"_sj}, three, {red("なにが「%s」だ！"_sj, line), ...}},
//
// made into the model by `compiled` and checked by `script_is_sound`
// (engine/check.hpp), both while the program compiles; a persona file is
// read into the same model (persona_file/persona_file.hpp) and checked by the
// same code.  Texts are CP932 bytes; every length counts bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pc9801/sequences.hpp"

namespace engine {

enum class Colour : std::uint8_t { black, red, green, yellow, blue, magenta, cyan };

// What a "%s" in a body shows.
enum class ReplyArg : std::uint8_t {
    Line,  // the current line, without its line end
    Name,  // the word read at the start of the conversation
};

// How a rule chooses among its replies (see choose_reply).
enum class Pick : std::uint8_t { Fixed, Three, ThreeWide, Four };

// A text of a script: `size` bytes from `at` in the script's texts (see
// PersonaScript).  Rules, replies and keywords hold no pointers: their
// tables are constant data as they lie in the program, and only the few
// spans of the PersonaScript itself are relocated at its start.
struct ScriptText {
    std::uint32_t at = 0;
    std::uint32_t size = 0;

    constexpr bool empty() const { return size == 0; }
};

// A keyword matches a text that begins with its bytes.
struct Keyword {
    ScriptText text;
    std::uint16_t head = 0;   // its first two bytes (one, for a one-byte keyword): its place in the rules' index
    std::uint8_t length = 0;  // bytes compared: always the text's own size

    constexpr Keyword() = default;
    // The keyword of `bytes`, which lie at `text` (of at most 255 bytes).
    constexpr Keyword(ScriptText t, std::string_view bytes)
        : text(t), head(head_of(bytes)), length(static_cast<std::uint8_t>(bytes.size()))
    {
    }

    // The first two bytes of a text as one number; a one-byte text's second byte counts as 0.
    static constexpr std::uint16_t head_of(std::string_view t)
    {
        unsigned first = t.empty() ? 0u : static_cast<unsigned char>(t[0]);
        unsigned second = t.size() < 2 ? 0u : static_cast<unsigned char>(t[1]);
        return static_cast<std::uint16_t>(first << 8 | second);
    }
};

inline constexpr std::size_t max_args = 5;

struct Reply {
    Colour colour = Colour::black;
    std::array<ReplyArg, max_args> args{};     // in placeholder order
    std::uint8_t arg_count = 0;
    ScriptText body;                           // "%s" shows the next argument
    ScriptText ending;                         // written after the reset
    ScriptText flood_text;                     // written flood_count times before the reply,
    int flood_count = 0;                       // then the screen is cleared
};

inline constexpr std::size_t max_keywords = 5;
inline constexpr std::size_t max_replies = 4;

struct Rule {
    std::array<Keyword, max_keywords> keywords;  // tried in order; unused entries are empty
    Pick pick = Pick::Fixed;
    std::array<Reply, max_replies> replies;      // Reply 1 first
};

// Where a rule's keyword is: the rule's place, and the keyword's in it.
struct KeywordPlace {
    std::uint16_t rule = 0;
    std::uint8_t keyword = 0;
    constexpr bool operator==(const KeywordPlace&) const = default;
    constexpr bool operator<(const KeywordPlace& o) const { return rule != o.rule ? rule < o.rule : keyword < o.keyword; }
};

// What a line is tried against: the keywords of two bytes or more that
// begin with its first two, and those of one byte that is its first.  The
// key is the first byte, times 512, and the second, or 256 for a keyword of
// one byte.
inline constexpr std::uint32_t single_byte_slot = 256, index_slots = 257;
constexpr std::uint32_t index_key(const Keyword& k)
{
    return (std::uint32_t{k.head} >> 8) << 9 | (k.length >= 2 ? (k.head & 0xFFu) : single_byte_slot);
}

// The places of the keywords of one key, places[start] on, in rule-then-
// keyword order.
struct IndexRun {
    std::uint32_t key = 0;
    std::uint32_t start = 0;
    std::uint32_t count = 0;
};

// The rules' keywords by the bytes they begin with, which a line is tried
// against alone: the first of them in rule-then-keyword order that matches
// is the one the rules tried in order give.  A line's first byte gives its
// block (first), its second byte the slot in it, and the slot one past the
// run of those keywords (0: none; slot 256 the one-byte keywords'), with no
// search.  Made with the rules (make_rule_index) when a script is compiled
// or read.
struct RuleIndex {
    std::span<const std::uint16_t> first;   // 256: a first byte's block, 0 when no keyword begins with it
    std::span<const std::uint16_t> blocks;  // index_slots for each block, block 0 all empty
    std::span<const IndexRun> runs;         // by their keys, each once, in order
    std::span<const KeywordPlace> places;   // one for each keyword of the rules
};

// A reply's texts lie in its script's texts as the console writes them:
// the sequence of its colour, its body, the reset that ends every reply
// and its ending, one after another, so that a reply is written as one
// piece but where an argument goes.  Whoever makes a script lays its
// replies so (lay_out_reply), and the check holds every script to it.
constexpr std::string_view colour_sequence(Colour c) { return pc9801::colours[static_cast<std::size_t>(c)]; }
inline constexpr std::string_view reset_sequence = pc9801::default_attributes;

// Puts a reply's texts one after another with `put`, which places a text
// after the last it placed and gives where it lies.
template <typename Put>
constexpr void lay_out_reply(Reply& r, std::string_view body, std::string_view ending, Put&& put)
{
    put(colour_sequence(r.colour));
    r.body = put(body);
    put(reset_sequence);
    r.ending = put(ending);
}

// The bytes a reply writes, but its flood: from its colour's sequence to its ending.
constexpr ScriptText written_text(const Reply& r)
{
    const auto colour = static_cast<std::uint32_t>(colour_sequence(r.colour).size());
    return {r.body.at - colour, colour + r.body.size + static_cast<std::uint32_t>(reset_sequence.size()) + r.ending.size};
}

struct PersonaScript {
    std::string_view texts;                // every text of the script, one after another
    std::span<const Reply> greetings;      // rendered in order at the start
    ScriptText prompt;                     // after the greetings and after every turn
    Keyword special_name;                  // tested against the start of the name
    Reply special_name_reply;
    Reply default_name_reply;              // may echo the name
    double draw_scale;                     // the draw runs from 0 to trunc(draw_scale)
    std::span<const Rule> rules;           // tried in order; the first match wins
    RuleIndex rule_index;                  // the rules' keywords by the bytes they begin with
    std::span<const Keyword> exit_words;   // end the conversation at once
    Reply exit_message;                    // rendered before the bell
    std::span<const Keyword> quit_keys;    // start the quit handshake
    Reply quit_question;
    ScriptText answer_prompt;              // after the quit question
    std::span<const Reply> farewells;      // rendered in order on a yes
    std::span<const Reply> idle_remarks;   // one for every draw

    // The bytes of one of its texts, which check_script has seen lie within them.
    constexpr std::string_view text(ScriptText t) const { return {texts.data() + t.at, t.size}; }
};


constexpr std::size_t keywords_of(std::span<const Rule> rules)
{
    std::size_t n = 0;
    for (const Rule& rule : rules)
        for (std::size_t k = 0; k < max_keywords && rule.keywords[k].length > 0; ++k) ++n;
    return n;
}

// A place's key, by the rules.
constexpr std::uint32_t key_of(std::span<const Rule> rules, KeywordPlace p) { return index_key(rules[p.rule].keywords[p.keyword]); }

// How many blocks the rules' index has: one for each byte a keyword begins
// with, and the empty one.
constexpr std::size_t index_blocks_of(std::span<const Rule> rules)
{
    std::array<bool, 256> begins{};
    for (const Rule& rule : rules)
        for (std::size_t k = 0; k < max_keywords && rule.keywords[k].length > 0; ++k) begins[rule.keywords[k].head >> 8] = true;
    std::size_t n = 1;
    for (bool b : begins) n += b;
    return n;
}

// The rules' index at `first` (256), `blocks` (index_blocks_of times
// index_slots), `runs` (room for keywords_of entries) and `places`
// (keywords_of), with `scratch` (keywords_of) to sort in: how many runs.
// The places are taken in rule-then-keyword order and merged by key, two
// halves at a time, the earlier first where keys are equal: each run stays
// in rule-then-keyword order.
constexpr std::size_t make_rule_index(std::span<const Rule> rules, std::span<std::uint16_t> first,
                                      std::span<std::uint16_t> blocks, std::span<IndexRun> runs,
                                      std::span<KeywordPlace> places, std::span<KeywordPlace> scratch)
{
    std::size_t n = 0;
    for (std::size_t r = 0; r < rules.size(); ++r)
        for (std::size_t k = 0; k < max_keywords && rules[r].keywords[k].length > 0; ++k)
            places[n++] = {static_cast<std::uint16_t>(r), static_cast<std::uint8_t>(k)};
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t from = 0; from < n; from += 2 * width) {
            const std::size_t middle = std::min(from + width, n), end = std::min(from + 2 * width, n);
            std::size_t i = from, j = middle, out = from;
            while (i < middle || j < end)
                scratch[out++] = j == end || (i < middle && key_of(rules, places[i]) <= key_of(rules, places[j]))
                                     ? places[i++]
                                     : places[j++];
        }
        for (std::size_t i = 0; i < n; ++i) places[i] = scratch[i];
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t key = key_of(rules, places[i]);
        if (count == 0 || runs[count - 1].key != key) runs[count++] = {key, static_cast<std::uint32_t>(i), 0};
        ++runs[count - 1].count;
    }
    for (std::uint16_t& f : first) f = 0;
    for (std::uint16_t& slot : blocks) slot = 0;
    std::uint16_t next_block = 1;
    for (std::size_t r = 0; r < count; ++r) {
        std::uint16_t& block = first[runs[r].key >> 9];
        if (block == 0) block = next_block++;
        blocks[std::size_t{block} * index_slots + (runs[r].key & 0x1FFu)] = static_cast<std::uint16_t>(r + 1);
    }
    return count;
}


// ---------------------------------------------------------------------------
// The draw: how a rule's pick and the turn's draw choose its reply.

constexpr std::size_t keyword_count(const Rule& rule)
{
    std::size_t n = 0;
    while (n < max_keywords && !rule.keywords[n].text.empty()) ++n;
    return n;
}

// What a pick is: the replies it needs, and its bands' scale (see band_for).
struct PickShape {
    std::size_t replies;
    double band_scale;
};
inline constexpr PickShape pick_shapes[] = {
    {1, 0.0},  // Fixed
    {3, 2.0},  // Three
    {3, 2.2},  // ThreeWide
    {4, 3.0},  // Four
};

constexpr std::size_t replies_needed(Pick pick) { return pick_shapes[static_cast<std::size_t>(pick)].replies; }

// The pick's bands: the draw divided by 20, times the pick's scale, whole.
inline constexpr double band_divisor = 20.0;

constexpr double band_scale(Pick pick) { return pick_shapes[static_cast<std::size_t>(pick)].band_scale; }

constexpr int band_for(Pick pick, int draw) { return static_cast<std::int16_t>(draw / band_divisor * band_scale(pick)); }

// Which of a rule's replies the draw picks: band 1 is Reply 1, band 2
// Reply 2, band 3 Reply 3 of four; every other band, 0 included, is the
// last reply.  A fixed pick's band is always 0, and its last reply its one.
// Band 0 less one is the largest number there is, past every reply.
constexpr std::size_t reply_for(Pick pick, int draw)
{
    const std::size_t last = replies_needed(pick) - 1;
    const std::size_t reply = static_cast<std::size_t>(band_for(pick, draw)) - 1;
    return reply < last ? reply : last;
}

constexpr std::size_t reply_count(const Rule& rule)
{
    std::size_t n = 0;
    while (n < max_replies && !rule.replies[n].body.empty()) ++n;
    return n;
}

constexpr std::size_t placeholder_count(std::string_view body)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < body.size(); ++i)
        if (body[i] == '%' && body[i + 1] == 's') ++n, ++i;
    return n;
}

}  // namespace engine
