/*
 * Looks up, checks and runs the commands of an automation script. checkScript goes over the whole
 * script first, so an unknown command, a wrong argument count or a value refused by a command's
 * check surfaces before any line acts. Each run function then reads its arguments through
 * CommandArgs, works on the driver's world, input or settings store, and reports through a JSON
 * event or a CommandError. The functions here that ask the driver for frames are advance, frames,
 * until-scene and settings-burst.
 */
#include "app/commands.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/driver.hpp"
#include "app/field_paths.hpp"
#include "app/json_compare.hpp"
#include "engine/describe.hpp"
#include "engine/world.hpp"
#include "platform/settings_store.hpp"

namespace app {

// --- Arguments and the table -----------------------------------------------------

double CommandArgs::number(std::size_t i, std::string_view what) const {
    const Token& t = token(i);
    double v = 0;
    // Quotes make a token text, so "5" in quotes is refused here even though its characters form a
    // number.
    if (t.quoted || !parseNumber(t.text, v))
        throw CommandError(std::string(what) + " must be a number, got '" + t.text + "'");
    return v;
}

std::int64_t CommandArgs::count(std::size_t i, std::string_view what, std::int64_t max) const {
    double v = number(i, what);
    // Comparing with the floor rejects fractions: 2.5 differs from 2, while 2.0 passes as 2.
    if (v < 0 || v != std::floor(v))
        throw CommandError(std::string(what) + " must be a whole number of at least 0, got '" + text(i) + "'");
    // The limit is tested while the value is still a double, because converting a double that does
    // not fit the integer type is undefined behaviour.
    if (v > static_cast<double>(max))
        throw CommandError(std::string(what) + " must be at most " + std::to_string(max) + ", got '" + text(i) + "'");
    return static_cast<std::int64_t>(v);
}

double CommandArgs::seconds(std::size_t i, std::string_view what) const {
    double v = number(i, what);
    if (v < 0) throw CommandError(std::string(what) + " must not be negative, got '" + text(i) + "'");
    // The cap keeps one line from running without end; 3600 itself is accepted.
    if (v > kMaxScriptSeconds)
        throw CommandError(std::string(what) + " must be at most " +
                           std::to_string(static_cast<long long>(kMaxScriptSeconds)) + " s, got '" + text(i) + "'");
    return v;
}

std::string CommandArgs::oneOf(std::size_t i, std::string_view what, const std::vector<std::string>& words) const {
    for (auto& w : words)
        if (w == text(i)) return w;
    // Builds the choices for the message, so {"down", "up"} reads as "down or up".
    std::string list;
    for (auto& w : words) list += (list.empty() ? "" : " or ") + w;
    throw CommandError(std::string(what) + " must be " + list + ", got '" + text(i) + "'");
}

// Registration mistakes throw logic_error rather than CommandError, as they lie in the program and
// not in a script. An entry is never replaced, which also keeps the pointers given out by find
// valid while the table lives.
void CommandTable::add(Command command) {
    if (command.name.empty() || !command.run) throw std::logic_error("a command needs a name and a function");
    if (command.minArgs > command.maxArgs) throw std::logic_error("command " + command.name + ": minArgs > maxArgs");
    // The name is copied first because command is moved into the map below, and the message for a
    // duplicate still needs it.
    std::string name = command.name;
    if (!commands_.emplace(name, std::move(command)).second)
        throw std::logic_error("script command '" + name + "' is registered twice");
}

const Command* CommandTable::find(std::string_view name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

// The names come out in sorted order, since the map is ordered by key.
std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> out;
    for (auto& [name, c] : commands_) out.push_back(name);
    return out;
}

// The result runs parallel to lines: entry i is the command for line i. The pointers refer into
// the table, so it must outlive them.
std::vector<const Command*> checkScript(const CommandTable& table, const std::vector<ScriptLine>& lines) {
    std::vector<const Command*> commands;
    for (const ScriptLine& l : lines) {
        const Command* c = table.find(l.command);
        if (!c) throw ScriptError(l.number, "unknown command '" + l.command + "'");
        if (l.args.size() < c->minArgs || l.args.size() > c->maxArgs) throw ScriptError(l.number, "usage: " + c->usage);
        if (c->check) {
            // A check knows only the arguments, so its CommandError is turned into a ScriptError
            // that carries the line number.
            try {
                c->check(CommandArgs(l));
            } catch (const CommandError& e) {
                throw ScriptError(l.number, e.what());
            }
        }
        commands.push_back(c);
    }
    return commands;
}

// --- Core commands ---------------------------------------------------------------

namespace {

using engine::SceneObject;
using nlohmann::json;

std::string inQuotes(std::string_view s) { return "'" + std::string(s) + "'"; }

// click and slide share the checks a player's finger would run into first.
SceneObject& controlAt(Driver& d, const CommandArgs& a) {
    // The path is resolved before the active test, so a script can tell an object that could not
    // be resolved from one that is there but switched off, by itself or by a parent.
    SceneObject& o = resolveObject(d.world(), a.text(0));
    if (!o.activeInHierarchy()) throw CommandError(inQuotes(o.path()) + " is inactive");
    return o;
}

// The type travels with the value so that an int 1 and a float 1 stay distinguishable in the
// output. Any type other than Int is written as a float.
json settingJson(const platform::StoredValue& v) {
    if (v.type == platform::StoredValue::Type::Int) return {{"type", "int"}, {"value", v.i}};
    return {{"type", "float"}, {"value", engine::detail::floatJson(v.f)}};
}

std::string settingText(const platform::StoredValue& v) {
    return settingJson(v)["value"].dump() + " (" + settingJson(v)["type"].get<std::string>() + ")";
}

// Runs frames until the named scene is current. If it already is, no frame runs, even with a
// timeout of 0. The name is compared before each frame, and the timeout is 30 seconds unless
// given.
void untilScene(Driver& d, const CommandArgs& a) {
    const std::string& name = a.text(0);
    double timeout = a.has(1) ? a.seconds(1, "the timeout") : 30.0;
    std::int64_t limit = d.framesFor(timeout);
    double start = d.world().time().unscaledTotal();
    for (std::int64_t n = 0; d.world().sceneName() != name; ++n) {
        // A run that has ended cannot reach the scene any more, so the wait stops without an
        // error.
        if (d.finished()) return;
        // Real frames (a window's clock) count their time; fixed steps count frames, exactly.
        bool over = d.clock() ? d.world().time().unscaledTotal() - start >= timeout : n >= limit;
        // With fixed steps, a limit of 60 lets 60 frames run, and the name is compared once more
        // after the last of them before this fails. The clock branch uses unscaled time, so a game
        // that sets its time scale to 0 still times out.
        if (over)
            throw CommandError("scene " + inQuotes(name) + " not reached within " + json(timeout).dump() +
                               " s; the current scene is " + inQuotes(d.world().sceneName()));
        d.frame();
    }
}

// The names the engine's input knows; a typo in a script fails instead of holding nothing.
const std::vector<std::string>& knownKeys() {
    // Built once, on first use: 15 named keys, 26 letters, 10 digits and f1 to f12, 63 in all.
    // Letters and digits are strings of one character.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k = {"escape", "enter", "space", "tab", "backspace", "up",     "down",  "left",
                                      "right",  "shift", "ctrl",  "alt", "mouse0",    "mouse1", "mouse2"};
        for (char c = 'a'; c <= 'z'; ++c) k.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c) k.emplace_back(1, c);
        for (int f = 1; f <= 12; ++f) k.push_back("f" + std::to_string(f));
        return k;
    }();
    return keys;
}

void key(Driver& d, const CommandArgs& a) {
    const std::string& name = a.text(0);
    const auto& keys = knownKeys();
    if (std::find(keys.begin(), keys.end(), name) == keys.end()) {
        std::string known;
        for (auto& k : keys) known += (known.empty() ? "" : " ") + k;
        throw CommandError("unknown key " + inQuotes(name) + "; keys are: " + known);
    }
    // One command changes one key in one direction, so a full press takes a down line, something
    // that runs frames, and an up line.
    d.world().input().setKey(name, a.oneOf(1, "the key action", {"down", "up"}) == "down");
}

void focus(Driver& d, const CommandArgs& a) {
    d.setFocused(a.oneOf(0, "the focus change", {"lost", "gained"}) == "gained");
}

// A finger as the touch screen reports it: down and moves at screen pixels, then up.
void touch(Driver& d, const CommandArgs& a) {
    // An id may be negative but must be whole. The bound of 1e15 lies below 2^53, the range in
    // which a double holds each whole number exactly, so the cast below loses nothing.
    const double id = a.number(0, "the finger id");
    if (id != std::floor(id) || std::fabs(id) > 1e15) throw CommandError("the finger id must be a whole number");
    const auto finger = static_cast<std::int64_t>(id);
    const std::string action = a.oneOf(1, "the touch action", {"down", "move", "up"});
    engine::Input& in = d.world().input();
    // The input's own finger list is the only record of what is down. Testing it here forces the
    // order down, any number of moves, up, and refuses a second down for the same id.
    const bool isDown = in.fingers().contains(finger);
    if (action == "down" && isDown) throw CommandError("finger " + a.text(0) + " is already down");
    if (action != "down" && !isDown) throw CommandError("finger " + a.text(0) + " is not down");
    if (action == "up") {
        // The table allows two to four arguments for all forms of touch, so the exact count for
        // each action is settled here: up takes no position, while down and move need both X and
        // Y.
        if (a.has(2)) throw CommandError("usage: touch ID up");
        in.liftFinger(finger);
        return;
    }
    if (!a.has(3)) throw CommandError("usage: touch ID " + action + " X Y");
    // Both coordinates are converted before setFinger is entered, so a bad Y leaves the finger
    // where it was.
    in.setFinger(finger, static_cast<float>(a.number(2, "X")), static_cast<float>(a.number(3, "Y")));
}

// The gyroscope as a device reports it: turn rates in radians a second about the screen's
// axes (engine/input.hpp), held until the next report.
void gyro(Driver& d, const CommandArgs& a) {
    float rates[3];
    for (int i = 0; i < 3; ++i) {
        const double v = a.number(i, "the turn rate");
        // Written as a negated comparison so that a NaN, for which each comparison is false, would
        // be refused too.
        if (!(std::fabs(v) <= 100)) throw CommandError("a turn rate must be within 100 radians a second");
        rates[i] = static_cast<float>(v);
    }
    // Set only after all three rates have passed, so a bad third value does not leave a
    // half-updated reading.
    d.world().input().setGyro({rates[0], rates[1], rates[2]});
}

// Decided by lexing: quoted is a string, a number is a number, anything else an object path.
// A path with spaces has to be quoted, so an operation taking an object reads quotes as a path.
engine::Arg callArgument(Driver& d, const Token& t, engine::Arg::Kind wanted) {
    // This case has to come before the general one for quotes. For an operation that takes an
    // object, "Main Menu/Play" in quotes is a path; for other operations the same token is a
    // string. Unquoted, 5 is a number, and an object named 5 can only be reached with quotes.
    if (t.quoted && wanted == engine::Arg::Kind::Object) return engine::Arg::of(&resolveObject(d.world(), t.text));
    if (t.quoted) return engine::Arg::of(t.text);
    double v = 0;
    if (parseNumber(t.text, v)) return engine::Arg::number(v);
    return engine::Arg::of(&resolveObject(d.world(), t.text));
}

void call(Driver& d, const CommandArgs& a) {
    SceneObject& o = resolveObject(d.world(), a.text(0));
    engine::Component& c = resolveComponent(o, a.text(1));
    const std::string& op = a.text(2);
    const engine::OperationInfo* info = c.type().operation(op);
    // The operation is looked up before the argument is converted, because its argument kind
    // decides how a quoted token is read. A wrong name is answered with the list of operations the
    // component does have.
    if (!info) {
        std::string ops;
        for (auto& info : c.type().operations()) ops += (ops.empty() ? "" : ", ") + info.name;
        throw CommandError(c.kindName() + " has no operation " + inQuotes(op) + " (" +
                           (ops.empty() ? "it has none" : "it has " + ops) + ")");
    }
    engine::Arg arg = a.has(3) ? callArgument(d, a.token(3), info->argKind) : engine::Arg::none();
    // Without a fourth argument the operation is called with an explicit "none".
    c.call(op, arg);
}

void get(Driver& d, const CommandArgs& a) {
    SceneObject& o = resolveObject(d.world(), a.text(0));
    engine::Component& c = resolveComponent(o, a.text(1));
    json value = readField(c, a.text(2));
    d.events().emit({{"type", "get"},
                     {"path", o.path()},
                     {"component", c.kindName()},
                     {"field", a.text(2)},
                     {"value", std::move(value)}});
}

void expect(Driver& d, const CommandArgs& a) {
    SceneObject& o = resolveObject(d.world(), a.text(0));
    engine::Component& c = resolveComponent(o, a.text(1));
    json actual = readField(c, a.text(2));
    // valueOf gets the whole token and not just its text, so whether the value was quoted is still
    // known when it is turned into JSON.
    json wanted = valueOf(a.token(3));
    if (!jsonEquals(actual, wanted))
        throw CommandError("expected " + c.kindName() + "." + a.text(2) + " of " + inQuotes(o.path()) + " to be " +
                           wanted.dump() + ", got " + actual.dump());
}

void tree(Driver& d, const CommandArgs&) {
    json objects = json::array();
    // Walks each root depth first, so a parent stands before its children in the flat list. The
    // lambda receives itself as self because it cannot name itself, and it spells out its void
    // return type because the recursive call needs it before deduction could finish.
    auto visit = [&](auto& self, const SceneObject& o) -> void {
        json entry = describeObject(o);
        entry["tag"] = o.tag();
        entry["layer"] = o.layer();
        objects.push_back(std::move(entry));
        for (const SceneObject* child : o.children()) self(self, *child);
    };
    for (SceneObject* root : d.world().roots()) visit(visit, *root);
    d.events().emit({{"type", "tree"}, {"objects", std::move(objects)}});
}

void state(Driver& d, const CommandArgs&) {
    json settings = json::object();
    for (auto& [key, value] : d.store().all()) settings[key] = settingJson(value);
    json s = {{"type", "state"},
              {"scene", d.world().sceneName()},
              {"timeScale", engine::detail::floatJson(d.world().time().scale())},
              {"settings", std::move(settings)}};
    // Contributors run in the order they were added and may overwrite fields, including the ones
    // set above.
    for (auto& [name, contribute] : d.automation().state) contribute(d, s);
    // Set again because a contributor may have changed it, and readers pick out the event by its
    // type.
    s["type"] = "state";
    d.events().emit(s);
}

void expectSetting(Driver& d, const CommandArgs& a) {
    const std::string& key = a.text(0);
    auto stored = d.store().lookup(key);
    // Only the bare word counts as absence. In quotes it falls through to the number conversion
    // and is refused there.
    if (a.text(1) == "absent" && !a.token(1).quoted) {
        if (stored) throw CommandError("expected no setting " + inQuotes(key) + ", it holds " + settingText(*stored));
        return;
    }
    // Converted before the test for a missing entry, so a value that is no number is reported as
    // such even when the setting does not exist.
    double wanted = a.number(1, "the expected value");
    if (!stored) throw CommandError("expected setting " + inQuotes(key) + " to be " + a.text(1) + ", it is absent");
    json actual = settingJson(*stored)["value"];
    if (!jsonEquals(actual, json(wanted)))
        throw CommandError("expected setting " + inQuotes(key) + " to be " + a.text(1) + ", it holds " +
                           settingText(*stored));
}

void setting(Driver& d, const CommandArgs& a) {
    const std::string& key = a.text(0);
    const std::string type = a.oneOf(1, "the setting type", {"int", "float"});
    double v = a.number(2, "the value");
    if (type == "int") {
        // The range is checked on the double, before the cast: 2147483647 is stored, 2147483648 is
        // refused.
        if (v != std::floor(v) || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            throw CommandError("an int setting takes a whole number in the 32-bit range, got '" + a.text(2) + "'");
        d.store().setInt(key, static_cast<std::int32_t>(v));
    } else {
        // Only the size is limited; a value such as 0.1 is accepted and rounded to the nearest
        // float.
        if (std::fabs(v) > std::numeric_limits<float>::max())
            throw CommandError("'" + a.text(2) + "' is out of the float range");
        d.store().setFloat(key, static_cast<float>(v));
    }
}

// A benchmark's burst of settings writes as the game makes them: N setInt calls through the
// game's store, one a frame, each timed on the frame thread. The times differ from run to
// run, so only benchmarks use it; nothing the game reads is written.
void settingsBurst(Driver& d, const CommandArgs& a) {
    // The bound also keeps the loop index well inside the 32-bit value written below.
    const std::int64_t n = a.count(0, "N", kMaxScriptFrames);
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n && !d.finished(); ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // Alternates between two keys with a new number each time, so no write repeats the value
        // its key got earlier in the burst.
        d.store().setInt(i % 2 ? "Burst B" : "Burst A", static_cast<std::int32_t>(i));
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        // The frame runs after the time is taken, so its cost stays out of the figures.
        d.frame();
    }
    json ev = {{"type", "settings-burst"}, {"writes", us.size()}};
    // With N = 0, or a run that had already finished, there is nothing to index, so the event
    // carries only the write count. That count can be below N when the run ends early.
    if (!us.empty()) {
        std::sort(us.begin(), us.end());
        ev["p50_us"] = us[us.size() / 2];
        // Indexes into the sorted times, rounded down: 200 writes give entries 100 and 198, a
        // single write gives entry 0 for both. The result stays below the size, so it needs no
        // clamp.
        ev["p99_us"] = us[us.size() * 99 / 100];
        ev["max_us"] = us.back();
    }
    d.events().emit(ev);
}

}  // namespace

// The numbers after the usage text are the smallest and largest argument counts. The optional last
// function is the early check; commands without one find a bad value only when their line runs,
// after earlier lines have taken effect.
void addCoreCommands(CommandTable& t) {
    t.add({"advance", "advance SECONDS", 1, 1,
           [](Driver& d, const CommandArgs& a) { d.advance(a.seconds(0, "SECONDS")); },
           [](const CommandArgs& a) { a.seconds(0, "SECONDS"); }});
    t.add({"frames", "frames N", 1, 1,
           [](Driver& d, const CommandArgs& a) { d.frames(a.count(0, "N", kMaxScriptFrames)); },
           [](const CommandArgs& a) { a.count(0, "N", kMaxScriptFrames); }});
    // Only the timeout can be checked early, since whether the scene is reached depends on the
    // run.
    t.add({"until-scene", "until-scene NAME [TIMEOUT]", 1, 2, untilScene, [](const CommandArgs& a) {
               if (a.has(1)) a.seconds(1, "the timeout");
           }});
    t.add({"click", "click PATH", 1, 1, [](Driver& d, const CommandArgs& a) {
               SceneObject& o = controlAt(d, a);
               // The hook is an empty std::function unless the automation sets one, and calling an
               // empty one would throw bad_function_call instead of a readable error.
               if (!d.automation().click) throw CommandError("this build cannot click controls");
               d.automation().click(d, o);
           }});
    t.add({"slide", "slide PATH VALUE", 2, 2, [](Driver& d, const CommandArgs& a) {
               // The value is converted before the object is resolved, so a malformed number is
               // reported first.
               double v = a.number(1, "VALUE");
               SceneObject& o = controlAt(d, a);
               if (!d.automation().slide) throw CommandError("this build cannot move sliders");
               d.automation().slide(d, o, v);
           }});
    t.add({"key", "key NAME down|up", 2, 2, key});
    t.add({"touch", "touch ID down|move X Y / touch ID up", 2, 4, touch});
    t.add({"gyro", "gyro X Y Z", 3, 3, gyro});
    t.add({"call", "call PATH COMPONENT OPERATION [ARG]", 3, 4, call});
    t.add({"inspect", "inspect PATH", 1, 1, [](Driver& d, const CommandArgs& a) {
               json ev = describeObject(resolveObject(d.world(), a.text(0)));
               ev["type"] = "inspect";
               d.events().emit(ev);
           }});
    t.add({"get", "get PATH COMPONENT FIELD", 3, 3, get});
    t.add({"tree", "tree", 0, 0, tree});
    t.add({"state", "state", 0, 0, state});
    t.add({"expect", "expect PATH COMPONENT FIELD VALUE", 4, 4, expect});
    t.add({"expect-scene", "expect-scene NAME", 1, 1, [](Driver& d, const CommandArgs& a) {
               if (d.world().sceneName() != a.text(0))
                   throw CommandError("expected scene " + inQuotes(a.text(0)) + ", the current scene is " +
                                      inQuotes(d.world().sceneName()));
           }});
    t.add({"expect-setting", "expect-setting KEY VALUE|absent", 2, 2, expectSetting});
    t.add({"setting", "setting KEY int|float VALUE", 3, 3, setting});
    t.add({"settings-burst", "settings-burst N", 1, 1, settingsBurst,
           [](const CommandArgs& a) { a.count(0, "N", kMaxScriptFrames); }});
    t.add({"focus", "focus lost|gained", 1, 1, focus});
    t.add({"quit", "quit", 0, 0, [](Driver& d, const CommandArgs&) { d.quit(); }});
}

}  // namespace app
