#pragma once
// Automation scripts: one command a line, arguments separated by spaces, an argument in
// double quotes may hold spaces (\" and \\ escape inside quotes). Blank lines and lines
// starting with '#' are skipped.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct Token {
    std::string text;
    bool quoted = false;  // quoted arguments are always strings, never numbers or paths
    bool operator==(const Token&) const = default;
};

struct ScriptLine {
    int number = 0;  // 1-based line in the script file
    std::string command;
    std::vector<Token> args;
};

// A line that cannot be split into arguments.
struct ScriptError : std::runtime_error {
    ScriptError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
    int line;
};

// Tokens of one line; throws ScriptError (with lineNumber) on an unterminated or stray quote.
std::vector<Token> tokenizeLine(std::string_view line, int lineNumber);

// Every command line of a script, comments and blank lines dropped.
std::vector<ScriptLine> parseScript(std::string_view text);

}  // namespace app
