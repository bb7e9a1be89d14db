/*
 * Follows a script from raw text to commands ready to run, then the values its arguments stand
 * for. tokenizeLine splits one line, parseScript applies that to a whole text and keeps the line
 * numbers, and checkScript matches the result against the command table. Each token remembers
 * whether it was quoted, because valueOf later reads a bare word as JSON where it can but leaves a
 * quoted one as a string. Errors in the script's form carry the number of the line at fault.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/automation.hpp"
#include "app/command_error.hpp"
#include "app/json_compare.hpp"
#include "app/script.hpp"

namespace {

using app::Token;
using nlohmann::json;

// The flag says whether the token stood in quotes.
Token word(std::string s) { return {std::move(s), false}; }
Token quoted(std::string s) { return {std::move(s), true}; }

struct TokenCase {
    const char* line;
    std::vector<Token> tokens;
};

TEST(Tokenizer, SplitsArgumentsAndKeepsQuotedSpaces) {
    const TokenCase cases[] = {
        {"advance 1.5", {word("advance"), word("1.5")}},
        {"  frames \t 3  ", {word("frames"), word("3")}},
        {R"(click "Canvas/Level Panel/Level 3")", {word("click"), quoted("Canvas/Level Panel/Level 3")}},
        {R"(expect A B text "1000")", {word("expect"), word("A"), word("B"), word("text"), quoted("1000")}},
        {R"(call A B Rename "")", {word("call"), word("A"), word("B"), word("Rename"), quoted("")}},
        {R"(say "a \"b\" \\ c")", {word("say"), quoted(R"(a "b" \ c)")}},
        {R"(say "back\slash")", {word("say"), quoted(R"(back\slash)")}},
        {"state\r", {word("state")}},
        {"get @DemoLabel DemoLabel text", {word("get"), word("@DemoLabel"), word("DemoLabel"), word("text")}},
    };
    for (const auto& c : cases) EXPECT_EQ(app::tokenizeLine(c.line, 1), c.tokens) << c.line;
}

TEST(Tokenizer, RejectsBrokenQuotesWithTheirLine) {
    // In turn: a quote that is never closed, one that opens in the middle of a word, and text
    // directly after a closing quote.
    const char* cases[] = {
        R"(click "Canvas/Level)",
        R"(click Canvas"Level")",
        R"(click "Canvas"Level)",
    };
    for (const char* line : cases) {
        try {
            app::tokenizeLine(line, 12);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const app::ScriptError& e) {
            // The tokenizer sees a single line, so the number it reports is the one it was given.
            EXPECT_EQ(e.line, 12) << line;
        }
    }
}

TEST(Script, SkipsCommentsAndBlankLinesAndKeepsLineNumbers) {
    auto lines = app::parseScript(
        "# a comment\n"
        "\n"
        "frames 1\n"
        "   # indented comment\n"
        "   \t\n"
        "  advance \"2\"\r\n"
        "quit");
    // Skipped lines still count, so the three commands keep the numbers 3, 6 and 7 an editor would
    // show. The last one also lacks a line end.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].number, 3);
    EXPECT_EQ(lines[0].command, "frames");
    EXPECT_EQ(lines[0].args, std::vector<Token>{word("1")});
    EXPECT_EQ(lines[1].number, 6);
    EXPECT_EQ(lines[1].command, "advance");
    EXPECT_EQ(lines[1].args, std::vector<Token>{quoted("2")});
    EXPECT_EQ(lines[2].number, 7);
    EXPECT_TRUE(lines[2].args.empty());
    EXPECT_TRUE(app::parseScript("").empty());
    EXPECT_TRUE(app::parseScript("\n# only\n\n").empty());
}

// Quotes are fine around an argument, as in advance "2" above, but not around the first word of a
// line.
TEST(Script, ACommandNameIsNeverQuoted) {
    try {
        app::parseScript("frames 1\n\"frames\" 2\n");
        ADD_FAILURE();
    } catch (const app::ScriptError& e) {
        EXPECT_EQ(e.line, 2);
    }
}

TEST(Script, CheckingNamesTheFirstLineThatDoesNotFitTheGamesCommands) {
    const app::Automation automation = app::standardAutomation();
    struct Case {
        const char* script;
        int line;
        const char* message;
    } cases[] = {
        {"frames 1\n\nfrmaes 2\nnope\n", 3, "unknown command 'frmaes'"},
        {"# wait\nadvance\n", 2, "usage: advance SECONDS"},
        {"frames 1 2\n", 1, "usage: frames N"},
        {"tree\nstate \"now\"\n", 2, "usage: state"},
    };
    for (const auto& c : cases) {
        try {
            app::checkScript(automation.commands, app::parseScript(c.script));
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const app::ScriptError& e) {
            EXPECT_EQ(e.line, c.line) << c.script;
            EXPECT_STREQ(e.what(), c.message) << c.script;
        }
    }
    auto lines = app::parseScript("frames 2\nadvance 0.5\n");
    // One entry comes back for each script line, in the same order, so commands[i] belongs to
    // lines[i].
    auto commands = app::checkScript(automation.commands, lines);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0]->name, "frames");
    EXPECT_EQ(commands[1]->name, "advance");
}

// The whole text has to be one number: a single sign and an exponent are allowed, but not trailing
// characters, inner spaces or the words nan and inf.
TEST(ScriptValues, NumbersAreStrictlyPlain) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"12", true, 12},  {"-0.5", true, -0.5}, {"+3", true, 3},   {"1e3", true, 1000}, {"0.1", true, 0.1},
        {"", false, 0},    {"1x", false, 0},     {"x1", false, 0},  {"nan", false, 0},   {"inf", false, 0},
        {"+-1", false, 0}, {"1 2", false, 0},    {"--1", false, 0},
    };
    for (const auto& c : cases) {
        // No case expects -99, so a parser that reports success without storing a result is
        // caught.
        double v = -99;
        EXPECT_EQ(app::parseNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// A bare word that is not valid JSON, such as hello, falls back to being a string. Quoting is how
// a script asks for the text "1000" or "true" instead of the number or the boolean.
TEST(ScriptValues, ArgumentsReadAsJson) {
    struct Case {
        Token token;
        json value;
    } cases[] = {
        {word("12"), 12},         {word("true"), true},
        {word("null"), nullptr},  {word("[0,90,0]"), json::array({0, 90, 0})},
        {quoted("1000"), "1000"}, {quoted("true"), "true"},
        {word("hello"), "hello"}, {word("Canvas/Label"), "Canvas/Label"},
    };
    for (const auto& c : cases) EXPECT_EQ(app::valueOf(c.token), c.value) << c.token.text;
}

// Deep enough, a value once overflowed the stack when the expect command compared and printed it.
TEST(ScriptValues, NestingIsBoundedBeforeAValueIsCompared) {
    // nested(2) gives "[[]]": valid JSON at any depth, so depth alone can cause a refusal.
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    EXPECT_EQ(app::valueOf(word(nested(64))).dump(), nested(64));
    // 65 is the first depth past the limit; 300000 shows that the limit takes effect before deep
    // recursion could exhaust the stack.
    for (int levels : {65, 300000}) {
        try {
            app::valueOf(word(nested(levels)));
            ADD_FAILURE() << "accepted " << levels << " levels";
        } catch (const app::CommandError& e) {
            EXPECT_STREQ(e.what(), "a value may nest at most 64 levels deep");
        }
    }
    EXPECT_EQ(app::valueOf(quoted(nested(65))), nested(65));  // quoted: a string, never parsed
}

TEST(ScriptValues, NumbersCompareByValueEverywhereElseByStructure) {
    // 12 equals 12.0 whether alone or inside an array or object, although JSON stores the two
    // differently. Other types never mix: 12 is not "12", and true is not 1.
    struct Case {
        json a, b;
        bool equal;
    } cases[] = {
        {12, 12.0, true},
        {json(0.1), json::parse("0.1"), true},
        {12, 12.5, false},
        {12, "12", false},
        {-1, json(static_cast<unsigned>(1)), false},
        {json::array({1, 2.0}), json::array({1.0, 2}), true},
        {json::array({1, 2}), json::array({1, 2, 3}), false},
        {json{{"a", 1}}, json{{"a", 1.0}}, true},
        {json{{"a", 1}}, json{{"b", 1}}, false},
        {nullptr, nullptr, true},
        {nullptr, false, false},
        {"x", "x", true},
        {true, 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::jsonEquals(c.a, c.b), c.equal) << c.a.dump() << " vs " << c.b.dump();
        // Compared the other way round as well, since the result must not depend on which side
        // holds the integer.
        EXPECT_EQ(app::jsonEquals(c.b, c.a), c.equal) << c.b.dump() << " vs " << c.a.dump();
    }
}

}  // namespace
