// The texts told to people: filled by their numbered arguments and nothing
// else, and translated with the same arguments.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "messages/messages.hpp"

namespace {

// No number in "}{1{}1}" is closed by its own brace, so the text comes back unchanged.
TEST(Messages, OnlyTheNumberedArgumentsAreFilled)
{
    struct Case {
        std::string_view text;
        std::string want;
    };
    const Case cases[] = {
        {"{1}:{2}: {3}", "a:b: c"},
        {"{3}{2}{1}", "cba"},                             // in any order
        {"%n%s%x {1} %%", "%n%s%x a %%"},                  // a printf format stands as it is
        {"{4} {0} {x} {12} {", "{4} {0} {x} {12} {"},       // no such argument, or no argument at all
        {"}{1{}1}", "}{1{}1}"},
    };
    for (const Case& c : cases) EXPECT_EQ(messages::fill(c.text, {"a", "b", "c"}), c.want) << c.text;
}

// Collects the distinct placeholders {1} to {9} as views into the caller's text, which must
// outlive the set. A translation may therefore reorder or repeat arguments, but not drop or add
// one.
std::set<std::string_view> arguments_of(std::string_view text)
{
    std::set<std::string_view> found;
    // Resuming one character past each brace lets "{{1}" still yield {1}; the size check stops a
    // trailing "{1" from being read past its end.
    for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1))
        if (at + 2 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9' && text[at + 2] == '}')
            found.insert(text.substr(at, 3));
    return found;
}

TEST(Messages, EachTranslationHoldsTheSameArguments)
{
    const messages::Catalogue* ja = messages::catalogue_for("ja");
    ASSERT_NE(ja, nullptr);
    // An empty catalogue would pass the loop below without checking anything.
    EXPECT_GT(ja->count, 100u);
    for (std::size_t i = 0; i < ja->count; ++i) {
        const messages::Translation& t = ja->translations[i];
        EXPECT_EQ(arguments_of(t.english), arguments_of(t.text)) << t.english;
        EXPECT_STREQ(messages::translated(ja, t.english), t.text);
    }
    EXPECT_STREQ(messages::translated(ja, "no such text"), "no such text");
    EXPECT_STREQ(messages::translated(nullptr, "a persona is needed"), "a persona is needed");
}

TEST(Messages, TheLanguageIsChosenAsGettextChoosesIt)
{
    struct Case {
        std::string_view languages, locale;
        bool japanese;
    };
    // An empty, C or POSIX locale rules out translation whatever the list says. Otherwise the list
    // goes first: "de:ja_JP:en" passes over de and reaches Japanese, "en:ja" stops at English, and
    // "fr", which yields nothing, leaves the choice to the locale.
    const Case cases[] = {
        {"", "ja_JP.UTF-8", true},   {"", "ja_JP.SJIS@x", true}, {"", "ja", true},
        {"", "C", false},            {"ja", "C", false},         {"ja", "POSIX", false},
        {"ja", "", false},           {"", "en_GB.UTF-8", false}, {"ja", "en_GB.UTF-8", true},
        {"de:ja_JP:en", "C.UTF-8", false}, {"de:ja_JP:en", "de_DE", true}, {"en:ja", "ja_JP.UTF-8", false},
        {"fr", "ja_JP.UTF-8", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messages::catalogue_for(c.languages, c.locale) != nullptr, c.japanese) << c.languages << " " << c.locale;
}

}  // namespace
