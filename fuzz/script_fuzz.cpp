// Automation scripts as the driver reads them before the first frame: split into lines and
// arguments, then every command looked up and its argument count checked. A line that
// parses must also come back unchanged when written out again with quotes and escapes, and
// every argument must read as a JSON value (as expect reads it) or fail with a CommandError.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/automation.hpp"
#include "app/command_error.hpp"
#include "app/json_compare.hpp"
#include "app/script.hpp"

namespace {

std::string quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string writeLine(const app::ScriptLine& line) {
    std::string out = line.command;
    for (const app::Token& t : line.args) out += " " + (t.quoted ? quote(t.text) : t.text);
    return out;
}

[[noreturn]] void mismatch(const app::ScriptLine& line, const std::string& written, const char* what) {
    std::fprintf(stderr, "line %d written as '%s': %s\n", line.number, written.c_str(), what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const app::Automation automation = app::standardAutomation();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<app::ScriptLine> lines;
    try {
        lines = app::parseScript(text);
    } catch (const app::ScriptError& e) {
        if (e.line < 1) std::abort();  // the error must point at a line of the script
        return 0;
    }
    for (const app::ScriptLine& line : lines) {
        // Arguments read as JSON values (expect): a clean error or a value equal to itself.
        for (const app::Token& t : line.args) {
            try {
                nlohmann::json v = app::valueOf(t);
                if (!app::jsonEquals(v, v)) mismatch(line, t.text, "a value differs from itself");
            } catch (const app::CommandError&) {
            }
        }
        std::string written = writeLine(line);
        std::vector<app::ScriptLine> again;
        try {
            again = app::parseScript(written);
        } catch (const app::ScriptError&) {
            mismatch(line, written, "no longer parses");
        }
        if (again.size() != 1 || again[0].command != line.command || again[0].args != line.args)
            mismatch(line, written, "reads back differently");
    }
    try {
        app::checkScript(automation.commands, lines);
    } catch (const app::ScriptError& e) {
        if (e.line < 1) std::abort();
    }
    return 0;
}
