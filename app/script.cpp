/*
 * Splits a script into commands in one pass, stopping at the first malformed line by throwing
 * ScriptError with that line's number. parseScript cuts the text at newlines and drops blank and
 * comment lines; tokenizeLine splits each remaining line, and its first token becomes the command,
 * the others the arguments.
 */
#include "app/script.hpp"

namespace app {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::vector<Token> tokenizeLine(std::string_view line, int lineNumber) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isSpace(line[i])) ++i;
        if (i == line.size()) break;
        Token t;
        if (line[i] == '"') {
            // Set before any text is read, so "" still yields a token: empty but quoted.
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // An escaped quote is consumed here and so never reaches the closing test above. A
                // backslash before any other character stays as it is: "a\n" keeps all three
                // characters.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
                t.text += c;
            }
            if (!closed) throw ScriptError(lineNumber, "unterminated quote");
            if (i < line.size() && !isSpace(line[i]))
                throw ScriptError(lineNumber, "a closing quote must be followed by a space");
        } else {
            while (i < line.size() && !isSpace(line[i])) {
                if (line[i] == '"')
                    throw ScriptError(
                        lineNumber, "a quote may only start an argument: '" + std::string(line.substr(0, i + 1)) + "'");
                t.text += line[i++];
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<ScriptLine> parseScript(std::string_view text) {
    std::vector<ScriptLine> out;
    int number = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Skipped lines count too, so numbers match the file.
        ++number;

        std::size_t first = 0;
        while (first < line.size() && isSpace(line[first])) ++first;
        // Must come before tokenizing: a comment may hold stray quotes, and tokens.front() below
        // needs at least one token.
        if (first == line.size() || line[first] == '#') continue;

        auto tokens = tokenizeLine(line, number);
        ScriptLine sl;
        sl.number = number;
        if (tokens.front().quoted) throw ScriptError(number, "a command name is never quoted");
        sl.command = std::move(tokens.front().text);
        sl.args.assign(std::make_move_iterator(tokens.begin() + 1), std::make_move_iterator(tokens.end()));
        out.push_back(std::move(sl));
    }
    return out;
}

}  // namespace app
