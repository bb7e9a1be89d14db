/*
 * Runs an animation controller on a scene object. The first activation or parameter access leads
 * to bind, which finds the controller, copies its parameter values, lays the overrides over them
 * and collects one clip per state, so params_, clips_ and state_ only make sense together with
 * bound_. From then on begin enters the start state, update advances the playback and takes at
 * most one transition, and end stops it. The parameter setters change only the values that the
 * next update tests, while play enters a state directly. Setting another controller drops the
 * binding and starts over.
 */
#include "engine/anim/animator.hpp"

#include <charconv>

#include "engine/anim/animation_system.hpp"
#include "engine/anim/fields.hpp"

namespace engine::anim {

namespace {

nlohmann::json paramsJson(const std::map<std::string, ParamValue, std::less<>>& params) {
    nlohmann::json out = nlohmann::json::object();
    for (auto& [name, v] : params) {
        if (auto* b = std::get_if<bool>(&v))
            out[name] = *b;
        else
            out[name] = std::get<int>(v);
    }
    return out;
}

const char* typeName(const ParamValue& v) { return std::holds_alternative<bool>(v) ? "a bool" : "an int"; }

// "name=value" of the operations called by name.
std::pair<std::string, std::string> splitAssignment(const std::string& arg, const char* op) {
    // Splits at the first '=', so "a=b=c" gives the name "a" and the value "b=c". An empty name is
    // refused here; an empty value is left for the caller to judge.
    auto eq = arg.find('=');
    if (eq == std::string::npos || eq == 0)
        throw OperationError(std::string("Animator.") + op + " takes \"name=value\", got \"" + arg + "\"");
    return {arg.substr(0, eq), arg.substr(eq + 1)};
}

}  // namespace

ENGINE_DEFINE_KIND(Animator)
void Animator::describe(TypeBuilder<Animator>& t) {
    fields::nameOrInline(
        t, "controller", "controller",
        [](const Animator& a) {
            // A controller from setController has neither name nor text, so it reads back as an
            // empty string.
            return a.inlineText_.empty() ? nlohmann::json(a.controllerName) : nlohmann::json::parse(a.inlineText_);
        },
        [](Animator& a, std::string name, ControllerPtr parsed, std::string text) {
            // Name, parsed controller and text are replaced together, as the getter and bind each
            // look at a different one of them. The binding is dropped last, once the new source is
            // in place.
            a.controllerName = std::move(name);
            a.inline_ = std::move(parsed);
            a.inlineText_ = std::move(text);
            a.controllerChanged();
        },
        [](const nlohmann::json& j) {
            return std::make_shared<const Controller>(Controller::parse(j, "inline controller"));
        });
    fields::player(t);

    FieldInfo params;
    params.name = "parameters";
    params.typeName = "object of bool or int";
    params.get = [](const Component& c) {
        auto& a = static_cast<const Animator&>(c);
        // Before binding only the overrides are known. Afterwards this gives the live values,
        // including those that came from the controller.
        return paramsJson(a.bound_ ? a.params_ : a.overrides_);
    };
    params.set = [](Component& c, const nlohmann::json& j, RefResolver&) {
        auto& a = static_cast<Animator&>(c);
        if (!j.is_object()) detail::fieldMismatch("an object", j);
        // Values are collected here first, so an entry that throws leaves params_ and overrides_
        // as they were.
        std::map<std::string, ParamValue, std::less<>> values;
        for (auto& [name, v] : j.items()) {
            if (v.is_boolean())
                values[name] = v.get<bool>();
            else if (v.is_number_integer())
                values[name] = detail::readInt(v);
            else
                throw FieldError("parameter '" + name + "': expected a boolean or an integer, got " + v.dump());
            // Names and types can be checked only against a bound controller. Without one they are
            // stored unchecked, and bind reports the ones that don't fit.
            if (a.bound_) {
                auto it = a.params_.find(name);
                if (it == a.params_.end()) throw FieldError("no parameter '" + name + "'");
                if (it->second.index() != values[name].index())
                    throw FieldError("parameter '" + name + "' is " + typeName(it->second));
            }
        }
        // The live values are merged but the overrides are replaced. After {"a": true} and then
        // {"b": 2}, "a" stays true for now, but the next bind takes it from the controller again.
        if (a.bound_)
            for (auto& [name, v] : values) a.params_[name] = v;
        a.overrides_ = std::move(values);
    };
    t.info().addField(std::move(params));

    FieldInfo state;
    state.name = "state";
    state.typeName = "string";
    state.get = [](const Component& c) {
        auto& a = static_cast<const Animator&>(c);
        return nlohmann::json(a.state_ >= 0 ? a.currentState() : a.startState_);
    };
    state.set = [](Component& c, const nlohmann::json& j, RefResolver&) {
        if (!j.is_string()) detail::fieldMismatch("a string", j);
        // Only remembered for the next begin, which also checks the name; a state that is already
        // playing goes on.
        static_cast<Animator&>(c).startState_ = j.get<std::string>();
    };
    t.info().addField(std::move(state));

    t.operation("setBool", &Animator::setBoolOp)
        .operation("setInt", &Animator::setIntOp)
        .operation("play", &Animator::playOp);
}

// Name and text are cleared so that nothing of the old source remains. A null controller therefore
// leaves no source at all, and the next bind fails with "no controller set".
void Animator::setController(ControllerPtr controller) {
    controllerName.clear();
    inline_ = std::move(controller);
    inlineText_.clear();
    controllerChanged();
}

void Animator::controllerChanged() {
    // Parameters and state indices belong to the old controller: start over with the new one.
    bound_.reset();
    // Without this reset, one controller that failed to load would keep bind from trying its
    // replacement.
    bindFailed_ = false;
    restart();
}

ControllerPtr Animator::controller() {
    bind();
    return bound_;
}

std::string Animator::who() const { return "Animator on '" + object().path() + "': "; }

bool Animator::bind() {
    if (bound_) return true;
    // A failure is remembered so that repeated calls don't look up and log the same error again;
    // only controllerChanged clears it.
    if (bindFailed_) return false;
    const std::string who = this->who();
    AnimationSystem& system = AnimationSystem::of(world());
    ControllerPtr c = inline_;
    try {
        if (!c && controllerName.empty()) throw ClipError("no controller set");
        if (!c) c = system.controller(controllerName);
    } catch (const ClipError& e) {
        bindFailed_ = true;
        world().log().error(who + e.what());
        return false;
    }
    bound_ = c;
    params_ = c->parameters;
    // An override that doesn't fit is logged and skipped: the controller's initial value stays,
    // and the other overrides still apply.
    for (auto& [name, v] : overrides_) {
        auto it = params_.find(name);
        if (it == params_.end())
            world().log().error(who + "no parameter '" + name + "' in controller '" + c->name + "'");
        else if (it->second.index() != v.index())
            world().log().error(who + "parameter '" + name + "' is " + typeName(it->second));
        else
            it->second = v;
    }
    // One entry is pushed for each state, null included, because enter uses the state index to
    // look up the clip. A clip that fails to load costs only its own state.
    clips_.clear();
    for (const StateDef& s : c->states) {
        ClipPtr clip = s.clip.inlineClip;
        if (!clip && !s.clip.name.empty()) {
            try {
                clip = system.clip(s.clip.name);
            } catch (const ClipError& e) {
                world().log().error(who + "state '" + s.name + "': " + e.what());
            }
        }
        clips_.push_back(std::move(clip));
    }
    return true;
}

// Returns a reference into params_, so the setters write through it. The type is checked before
// returning, which means the getters' std::get cannot fail and a setter never changes a
// parameter's type.
ParamValue& Animator::parameter(std::string_view name, bool wantBool) {
    if (!bind()) throw ParameterError(who() + "no controller, so no parameter '" + std::string(name) + "'");
    auto it = params_.find(name);
    if (it == params_.end())
        throw ParameterError(who() + "no parameter '" + std::string(name) + "' in controller '" + bound_->name + "'");
    if (std::holds_alternative<bool>(it->second) != wantBool)
        throw ParameterError(who() + "parameter '" + std::string(name) + "' is " + typeName(it->second));
    return it->second;
}

void Animator::setBool(std::string_view name, bool value) { parameter(name, true) = value; }
bool Animator::getBool(std::string_view name) { return std::get<bool>(parameter(name, true)); }
void Animator::setInt(std::string_view name, int value) { parameter(name, false) = value; }
int Animator::getInt(std::string_view name) { return std::get<int>(parameter(name, false)); }
// Unlike the getters this doesn't throw: without a usable controller the answer is false.
bool Animator::hasParameter(std::string_view name) { return bind() && params_.contains(name); }

void Animator::setBoolOp(std::string arg) {
    auto [name, value] = splitAssignment(arg, "setBool");
    if (value != "true" && value != "false")
        throw OperationError("Animator.setBool: value of '" + name + "' must be true or false, got \"" + value + "\"");
    setBool(name, value == "true");
}

void Animator::setIntOp(std::string arg) {
    auto [name, value] = splitAssignment(arg, "setInt");
    int v = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // The whole text has to be consumed: "12x" stops at the 'x' and "3.5" at the '.', so both are
    // refused, as is a number too large for an int.
    if (ec != std::errc() || end != value.data() + value.size() || value.empty())
        throw OperationError("Animator.setInt: value of '" + name + "' must be an integer, got \"" + value + "\"");
    setInt(name, v);
}

void Animator::playOp(std::string state) { play(state); }

void Animator::play(std::string_view state) {
    if (!bind()) throw ParameterError(who() + "no controller, so no state '" + std::string(state) + "'");
    int s = bound_->stateIndex(state);
    if (s < 0)
        throw ParameterError(who() + "no state '" + std::string(state) + "' in controller '" + bound_->name + "'");
    // While inactive the name is only stored, and begin enters it later. It stays the start state
    // for later activations too, whereas play on an active animator leaves startState_ alone.
    if (!isActiveAndEnabled()) {
        startState_ = std::string(state);
        return;
    }
    restartClock();
    enter(s);
}

// The reference points into the bound controller, so copy the name if it must outlive that
// controller. The static string gives the stateless case something to refer to.
const std::string& Animator::currentState() const {
    static const std::string none;
    return bound_ && state_ >= 0 ? bound_->states[static_cast<std::size_t>(state_)].name : none;
}

// Needs a successful bind and a valid index, as clips_ is read unchecked. entered_ lets the next
// update through even when no time passes, so the first pose is shown.
void Animator::enter(int state) {
    state_ = state;
    entered_ = true;
    playback_.start(clips_[static_cast<std::size_t>(state)], *this);
}

void Animator::begin() {
    // Cleared before bind, so that after a failure update sees no state and returns at once.
    state_ = -1;
    if (!bind()) return;
    int s = bound_->defaultState;
    if (!startState_.empty()) {
        s = bound_->stateIndex(startState_);
        if (s < 0) {
            world().log().error(who() + "no state '" + startState_ + "'; starting in '" +
                                bound_->states[static_cast<std::size_t>(bound_->defaultState)].name + "'");
            s = bound_->defaultState;
        }
    }
    enter(s);
}

// Parameters and binding are kept, so the next begin continues with the current parameter values.
void Animator::end() {
    playback_.stop();
    state_ = -1;
}

void Animator::update(double dt) {
    // Stopped time is let through once after a state was entered: with dt 0 right after play, the
    // playback is evaluated at its start and the transitions are left for a later frame.
    if (state_ < 0 || (dt <= 0 && !entered_)) return;
    // Cleared before advancing, because an event fired there may call play, which sets it again
    // for the new state.
    entered_ = false;
    // An interrupting event may have changed the state or dropped the controller, so neither may
    // be used after this.
    if (playback_.advance(dt, *this) == Playback::Result::Interrupted) return;
    if (dt <= 0) return;  // time stands still: a start shows its first pose, nothing moves on

    // A playback that isn't running counts as done, which covers states without a clip.
    // playedThrough lets a looping clip satisfy an exit time although it never stops.
    const bool done = !playback_.running() || playback_.playedThrough();
    for (const TransitionDef& t : bound_->transitions) {
        // In state 2, a transition from 1 is skipped, one from any state to 2 is skipped, and one
        // from any state to 0 is considered. An explicit 2 to 2 is allowed and restarts the state.
        if (t.from >= 0 ? t.from != state_ : t.to == state_) continue;
        if (t.exitTime && !done) continue;
        bool holds = true;
        // The lookup needs no check: Controller::parse refuses conditions on unknown parameters,
        // and params_ keeps the names it was copied with. An empty list holds, leaving the
        // decision to the exit time.
        for (const Condition& c : t.when) holds = holds && c.holds(params_.find(c.parameter)->second);
        if (!holds) continue;
        // The first match wins, so the controller's order is the priority. The loop must end here,
        // since events fired by the advance below may replace the controller that t belongs to.
        enter(t.to);
        entered_ = false;
        playback_.advance(0, *this);  // the new state's pose and events of time 0
        return;
    }
}

}  // namespace engine::anim
