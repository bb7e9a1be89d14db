/*
 * Builds a controller from JSON and answers the questions asked of it at run time: which index a
 * state name has, and whether a condition holds. Controller::parse works in a fixed order, because
 * conditions look up the parameters, and the default state and transitions look up the states.
 * Names of states become indices on the way, so later code doesn't search for them on each
 * transition. Whatever doesn't resolve throws during parsing, which lets the Animator use
 * parameters and indices of a parsed controller without checking them again.
 */
#include "engine/anim/controller.hpp"

#include "engine/anim/json_read.hpp"

namespace engine::anim {

ClipSource ClipSource::parse(const nlohmann::json& j, const std::string& inlineName) {
    ClipSource s;
    if (j.is_string()) {
        s.name = j.get<std::string>();
        // An empty name is refused because ClipSource::empty would take it for no clip at all.
        if (s.name.empty()) read::fail(inlineName, "empty clip name");
    } else if (j.is_object()) {
        // The clip takes inlineName as its own name, so errors inside it tell where in the
        // controller it sits.
        s.inlineClip = std::make_shared<const Clip>(Clip::parse(j, inlineName));
    } else {
        read::fail(inlineName, "expected a clip name or an inline clip, got " + read::typeOf(j));
    }
    return s;
}

bool Condition::holds(const ParamValue& current) const {
    // Values of different types never match; without this check the std::get calls below would
    // throw.
    if (current.index() != value.index()) return false;
    // Bools are compared for equality whatever test says, which fits parseCondition, where a bool
    // takes only "equals".
    if (auto* b = std::get_if<bool>(&current)) return *b == std::get<bool>(value);
    // Both bounds are strict: "greater" 0 holds from 1 upwards, and "less" 3 holds up to 2.
    int v = std::get<int>(current), want = std::get<int>(value);
    switch (test) {
        case Test::Equals:
            return v == want;
        case Test::Greater:
            return v > want;
        case Test::Less:
            return v < want;
    }
    return false;
}

// Returns the first match. Parsing also calls this while the list is still growing, to detect a
// name used twice.
int Controller::stateIndex(std::string_view state) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == state) return static_cast<int>(i);
    return -1;
}

namespace {

// Reads c.parameters, so the controller's parameters must be complete before the first condition
// is parsed.
Condition parseCondition(const nlohmann::json& j, const std::string& where, const Controller& c) {
    read::onlyKeys(j, where, {"parameter", "equals", "greater", "less"});
    Condition cond;
    if (!j.contains("parameter")) read::fail(where, "'parameter' missing");
    cond.parameter = read::string(j["parameter"], where + ".parameter");
    auto it = c.parameters.find(cond.parameter);
    if (it == c.parameters.end()) read::fail(where + ".parameter", "no parameter '" + cond.parameter + "'");
    bool isBool = std::holds_alternative<bool>(it->second);
    // All three keys are visited and counted, not just the first found. {"greater": 0, "less": 3}
    // counts 2 and is refused below, even though the second test has by then overwritten the
    // first; a range has to be written as two conditions.
    int tests = 0;
    for (const char* key : {"equals", "greater", "less"}) {
        if (!j.contains(key)) continue;
        ++tests;
        std::string at = where + "." + key;
        std::string k = key;
        cond.test = k == "equals"    ? Condition::Test::Equals
                    : k == "greater" ? Condition::Test::Greater
                                     : Condition::Test::Less;
        if (isBool) {
            if (cond.test != Condition::Test::Equals)
                read::fail(at, "bool parameter '" + cond.parameter + "' only takes \"equals\"");
            cond.value = read::boolean(j[key], at);
        } else {
            // The value takes the parameter's own type, since Condition::holds answers false when
            // the types differ.
            cond.value = read::integer(j[key], at);
        }
    }
    if (tests != 1) read::fail(where, "expected exactly one of \"equals\", \"greater\", \"less\"");
    return cond;
}

}  // namespace

Controller Controller::parse(const nlohmann::json& doc, std::string name) {
    Controller c;
    c.name = std::move(name);
    const std::string& n = c.name;
    read::onlyKeys(doc, n, {"parameters", "defaultState", "states", "transitions"});

    if (doc.contains("parameters")) {
        const auto& ps = doc["parameters"];
        if (!ps.is_object()) read::fail(n + ": parameters", "expected an object, got " + read::typeOf(ps));
        for (auto& [key, v] : ps.items()) {
            std::string at = n + ": parameters." + key;
            // The initial value fixes the parameter's type for good: false makes a bool, 0 an int,
            // and 1.5 is refused.
            if (v.is_boolean())
                c.parameters[key] = v.get<bool>();
            else if (v.is_number_integer())
                c.parameters[key] = read::integer(v, at);
            else
                read::fail(at, "expected a boolean or an integer, got " + (v.is_number() ? v.dump() : read::typeOf(v)));
        }
    }

    if (!doc.contains("states")) read::fail(n, "'states' missing");
    const auto& states = read::array(doc["states"], n + ": states");
    if (states.empty()) read::fail(n + ": states", "a controller needs at least one state");
    for (std::size_t i = 0; i < states.size(); ++i) {
        std::string at = n + ": states[" + std::to_string(i) + "]";
        read::onlyKeys(states[i], at, {"name", "clip"});
        StateDef s;
        if (!states[i].contains("name")) read::fail(at, "'name' missing");
        s.name = read::string(states[i]["name"], at + ".name");
        // "*" is reserved because a transition's "from" uses it for any state, so a state of that
        // name could not be told apart.
        if (s.name.empty() || s.name == "*") read::fail(at + ".name", "'" + s.name + "' cannot name a state");
        // Looked up before the state is added, so it is compared only with the earlier ones.
        // Unique names let stateIndex give a single answer.
        if (c.stateIndex(s.name) >= 0) read::fail(at + ".name", "state '" + s.name + "' twice");
        // A null clip is treated like a missing one: the source stays empty and the state has no
        // clip.
        if (states[i].contains("clip") && !states[i]["clip"].is_null())
            s.clip = ClipSource::parse(states[i]["clip"], n + ": state '" + s.name + "'");
        c.states.push_back(std::move(s));
    }

    if (doc.contains("defaultState")) {
        std::string d = read::string(doc["defaultState"], n + ": defaultState");
        // Without this key the index stays 0, which is valid because an empty state list was
        // refused above.
        c.defaultState = c.stateIndex(d);
        if (c.defaultState < 0) read::fail(n + ": defaultState", "no state '" + d + "'");
    }

    if (doc.contains("transitions")) {
        const auto& ts = read::array(doc["transitions"], n + ": transitions");
        for (std::size_t i = 0; i < ts.size(); ++i) {
            std::string at = n + ": transitions[" + std::to_string(i) + "]";
            const auto& tj = ts[i];
            read::onlyKeys(tj, at, {"from", "to", "when", "exitTime"});
            TransitionDef t;
            // Turns the state name under the given key into its index. All states are already
            // read, so a transition may name any of them, wherever it stands in the list.
            auto state = [&](const char* key) {
                std::string s = read::string(tj[key], at + "." + key);
                int idx = c.stateIndex(s);
                if (idx < 0) read::fail(at + "." + key, "no state '" + s + "'");
                return idx;
            };
            // A missing "from" and "*" both leave -1, which Animator::update takes as any state
            // except the one the transition leads to.
            if (tj.contains("from") && !(tj["from"].is_string() && tj["from"].get<std::string>() == "*"))
                t.from = state("from");
            if (!tj.contains("to")) read::fail(at, "'to' missing");
            t.to = state("to");
            if (tj.contains("exitTime")) t.exitTime = read::boolean(tj["exitTime"], at + ".exitTime");
            if (tj.contains("when")) {
                const auto& w = read::array(tj["when"], at + ".when");
                for (std::size_t k = 0; k < w.size(); ++k)
                    t.when.push_back(parseCondition(w[k], at + ".when[" + std::to_string(k) + "]", c));
            }
            // With neither, the transition would hold whenever it is tested, as an empty list of
            // conditions counts as fulfilled, and its state would be left at the first chance.
            if (t.when.empty() && !t.exitTime) read::fail(at, "needs a \"when\" condition or \"exitTime\": true");
            c.transitions.push_back(std::move(t));
        }
    }
    return c;
}

}  // namespace engine::anim
