#pragma once
// The script commands, one table. Each subsystem that adds commands (ads, player ...)
// writes a function `void addXxxCommands(CommandTable&)` next to its code and calls it
// from standardAutomation() in app/automation.cpp; nothing registers itself statically.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_error.hpp"
#include "app/script.hpp"

namespace app {

class Driver;

// Bounds that let every command finish: a script line runs at most an hour of game time
// (at the smallest step, 3.6 million frames) or this many frames or shots.
constexpr double kMaxScriptSeconds = 3600;
constexpr std::int64_t kMaxScriptFrames = 216'000;  // an hour at 60 frames a second
constexpr std::int64_t kMaxScriptShots = 10'000;

// The arguments of one script line, with conversions that fail as CommandError.
class CommandArgs {
public:
    explicit CommandArgs(const ScriptLine& line) : line_(line) {}

    int line() const { return line_.number; }
    const std::string& command() const { return line_.command; }
    std::size_t size() const { return line_.args.size(); }
    bool has(std::size_t i) const { return i < line_.args.size(); }
    const Token& token(std::size_t i) const { return line_.args.at(i); }
    const std::string& text(std::size_t i) const { return line_.args.at(i).text; }

    // An unquoted finite number; `what` names the argument in the error.
    double number(std::size_t i, std::string_view what) const;
    // An unquoted whole number >= 0, at most `max`.
    std::int64_t count(std::size_t i, std::string_view what, std::int64_t max = 1'000'000'000'000) const;
    // A time in seconds: an unquoted number from 0 to kMaxScriptSeconds.
    double seconds(std::size_t i, std::string_view what) const;
    // One of the given words, unquoted or quoted.
    std::string oneOf(std::size_t i, std::string_view what, const std::vector<std::string>& words) const;

private:
    const ScriptLine& line_;
};

struct Command {
    std::string name;
    std::string usage;  // "advance SECONDS", shown when the arguments do not fit
    std::size_t minArgs = 0;
    std::size_t maxArgs = 0;
    std::function<void(Driver&, const CommandArgs&)> run;
    // Checks the arguments before any line runs (bounds of times and counts); throws CommandError.
    std::function<void(const CommandArgs&)> check = {};
};

class CommandTable {
public:
    // A name taken twice is a programming error: throws std::logic_error.
    void add(Command command);
    const Command* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Command, std::less<>> commands_;
};

// The command of each line, looked up before any line runs; throws ScriptError for the
// first line whose command is unknown, whose argument count does not fit its usage, or
// whose arguments fail the command's check.
std::vector<const Command*> checkScript(const CommandTable& table, const std::vector<ScriptLine>& lines);

// advance, frames, until-scene, click, slide, key, call, inspect, get, tree, state,
// expect, expect-scene, expect-setting, setting, quit.
void addCoreCommands(CommandTable& table);

}  // namespace app
