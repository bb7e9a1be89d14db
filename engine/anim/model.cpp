/*
 * Plays the clips of a loaded model asset on an object and works out the pose they give. Play,
 * PlayOnce and PlayAndHold go through start(), which sets the clip data for sampling and hands
 * playback_ a Clip carrying the length and events. update() then advances the clock and any
 * cross-fade, while pose() samples and blends only when the pose is asked for and marked dirty.
 * The asset is loaded on first use by model(), and its failure is remembered until another asset
 * is set.
 */
#include "engine/anim/model.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/anim/animation_system.hpp"
#include "engine/anim/fields.hpp"
#include "engine/world.hpp"

namespace engine::anim {

namespace {

// An empty list reads "none", so the unknown clip message never ends in a blank.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// The events field: each entry is a clip event (engine/anim/clip.hpp) with the clip it belongs to.
std::vector<ModelEvent> parseEvents(const nlohmann::json& j) {
    if (!j.is_array()) detail::fieldMismatch("an array of events", j);
    std::vector<ModelEvent> out;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const auto& e = j[i];
        std::string where = "events[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("clip") || !e["clip"].is_string())
            throw FieldError(where + ": expected an object with a \"clip\" name");
        // The clip name is taken off first, leaving the event alone for the clip parser. Entries
        // are parsed one at a time, so front() below is the event just read.
        nlohmann::json rest = e;
        rest.erase("clip");
        // Read as a clip of unbounded length; the real length is checked once the model is read.
        try {
            Clip c = Clip::parse(nlohmann::json{{"length", 1e30}, {"events", nlohmann::json::array({rest})}}, where);
            out.push_back({e["clip"].get<std::string>(), c.events.front()});
        } catch (const ClipError& err) {
            throw FieldError(err.what());
        }
    }
    return out;
}

// The reverse of parseEvents: an empty kind and an absent argument are left out rather than
// written as empty values.
nlohmann::json eventsJson(const std::vector<ModelEvent>& events) {
    auto out = nlohmann::json::array();
    for (const auto& e : events) {
        nlohmann::json j{{"clip", e.clip}, {"time", e.event.time}, {"operation", e.event.operation}};
        if (!e.event.kind.empty()) j["kind"] = e.event.kind;
        switch (e.event.arg.kind) {
            case Arg::Kind::Int:
                j["arg"] = e.event.arg.i;
                break;
            case Arg::Kind::Float:
                j["arg"] = e.event.arg.f;
                break;
            case Arg::Kind::String:
                j["arg"] = e.event.arg.s;
                break;
            default:
                break;
        }
        out.push_back(std::move(j));
    }
    return out;
}

}  // namespace

ENGINE_DEFINE_KIND(Model)
void Model::describe(TypeBuilder<Model>& t) {
    FieldInfo a;
    a.name = "asset";
    a.typeName = "string";
    a.get = [](const Component& c) { return nlohmann::json(static_cast<const Model&>(c).asset); };
    a.set = [](Component& c, const nlohmann::json& j, RefResolver&) {
        if (!j.is_string()) detail::fieldMismatch("a model name", j);
        auto& m = static_cast<Model&>(c);
        m.asset = j.get<std::string>();
        // What came from the old asset is dropped: the loaded model, the failure mark (so the new
        // name gets its own try) and the built clips, whose lengths and names belong to the old
        // file.
        m.model_.reset();
        m.failed_ = false;
        m.clips_.clear();
        m.restart();
    };
    // A model no file provides fails the scene's load, naming the file, object and field.
    a.asset = [](const nlohmann::json& j, const std::filesystem::path& content) -> std::string {
        // A value that is no string or is empty passes here: the setter refuses the first, and
        // model() logs the second.
        if (!j.is_string() || j.get<std::string>().empty()) return {};
        auto file = AnimationSystem::modelFile(content, j.get<std::string>());
        // With an error code, a file system fault counts as a missing file instead of throwing.
        std::error_code ec;
        return std::filesystem::is_regular_file(file, ec) ? std::string() : "no model file " + file.string();
    };
    t.info().addField(std::move(a));
    t.field("clip", &Model::clipName).field("loop", &Model::loop).field("crossFade", &Model::crossFade);
    t.field("color", &Model::color).field("hidden", &Model::hidden);
    FieldInfo ev;
    ev.name = "events";
    ev.typeName = "array of model events";
    ev.get = [](const Component& c) { return eventsJson(static_cast<const Model&>(c).events); };
    ev.set = [](Component& c, const nlohmann::json& j, RefResolver&) {
        static_cast<Model&>(c).events = parseEvents(j);
    };
    t.info().addField(std::move(ev));
    fields::player(t);
    t.field("playing", &Model::playing);
    t.operation("Play", &Model::Play)
        .operation("PlayOnce", &Model::PlayOnce)
        .operation("PlayAndHold", &Model::PlayAndHold);
}

// Loads on the first call and then returns the kept pointer. failed_ stops a bad or empty asset
// from being tried and logged again at each call.
ModelPtr Model::model() {
    if (model_ || failed_) return model_;
    if (asset.empty()) {
        failed_ = true;
        world().log().error("Model on '" + object().path() + "': no asset set; drawn as a fallback");
        return nullptr;
    }
    model_ = AnimationSystem::of(world()).model(asset);  // logs a bad file once
    failed_ = !model_;
    if (model_) pose_ = restPose(*model_);
    return model_;
}

// Builds the timing side of a clip: name, length, looping and events; the channels stay in the
// ModelClip that pose() samples. Results are kept by name and looping together, so "run" looped
// and "run" played once are two entries. An unknown name is kept as null.
ClipPtr Model::clipFor(const std::string& name, bool looping) {
    auto key = std::make_pair(name, looping);
    if (auto it = clips_.find(key); it != clips_.end()) return it->second;
    const ModelClip* data = model_ ? model_->clip(name) : nullptr;
    if (!data) return clips_[key] = nullptr;
    auto c = std::make_shared<Clip>();
    c->name = asset + "#" + name;
    // A clip of one pose still takes a frame, so its events and end come in order.
    c->length = std::max(data->length, 1e-3);
    c->loop = looping;
    for (const ModelEvent& e : events) {
        if (e.clip != name) continue;
        // Lengths come from float key times, so a clip ending at 0.7 is 0.69999999 long; the
        // tolerance still admits an event at 0.7.
        if (e.event.time > c->length + 1e-6) {
            world().log().error("Model on '" + object().path() + "': event " + e.event.operation + " at " +
                                std::to_string(e.event.time) + " s lies past the end of clip '" + name + "' (" +
                                std::to_string(c->length) + " s); it never fires");
            continue;
        }
        c->events.push_back(e.event);
    }
    // A stable sort keeps events of the same time in the order the scene lists them.
    std::stable_sort(c->events.begin(), c->events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    return clips_[key] = c;
}

// Switches to a clip. An unknown name returns before any playback state is touched, so the clip
// now playing goes on.
void Model::start(const std::string& name, After after, bool fade) {
    if (!model()) return;
    const ModelClip* data = model_->clip(name);
    if (!data) {
        if (reported_.insert(name).second)
            world().log().error("Model on '" + object().path() + "': " + model_->name + " has no clip '" + name +
                                "' (clips: " + joined(model_->clipNames()) + "); the pose stays");
        return;
    }
    // The outgoing clip and its time must be saved before current_ and playback_ are overwritten
    // below. Only one outgoing clip is kept: a change in the middle of a fade drops the older one
    // and fades from the clip that was coming in.
    if (fade && current_ && crossFade > 0) {
        from_ = current_;
        fromTime_ = playback_.time();
        fromLoops_ = after_ == After::Loop;
        fadeLeft_ = fadeTotal_ = crossFade;
    } else {
        from_ = nullptr;
        fadeLeft_ = 0;
    }
    // Only looping clips are remembered, so several PlayOnce calls in a row still lead back to the
    // last loop.
    if (after == After::Loop) resume_ = name;
    current_ = data;
    after_ = after;
    playing = name;
    poseDirty_ = true;
    restartClock();
    playback_.start(clipFor(name, after == After::Loop), *this);
}

void Model::Play(std::string clip) {
    if (started()) start(clip, After::Loop, true);
}
void Model::PlayOnce(std::string clip) {
    if (started()) start(clip, After::Return, true);
}
void Model::PlayAndHold(std::string clip) {
    if (started()) start(clip, After::Hold, true);
}

// Clears what an earlier activation left, then starts the first clip without a fade, as there is
// nothing to fade from. With `loop` off that clip holds its last pose.
void Model::begin() {
    current_ = nullptr;
    from_ = nullptr;
    fadeLeft_ = 0;
    playing.clear();
    if (!model()) return;
    pose_ = restPose(*model_);
    poseDirty_ = true;
    if (!clipName.empty()) start(clipName, loop ? After::Loop : After::Hold, false);
}

void Model::end() {
    playback_.stop();
    current_ = nullptr;
    from_ = nullptr;
}

void Model::update(double dt) {
    if (!playback_.running()) return;
    // A step of no time changes nothing, except that a fresh playback still has to be advanced
    // once.
    if (dt <= 0 && !playback_.fresh()) return;
    poseDirty_ = true;
    // The outgoing clip keeps moving while it fades, and is let go once the fade has run out.
    if (fadeLeft_ > 0) {
        fadeLeft_ = std::max(0.0f, fadeLeft_ - static_cast<float>(dt));
        fromTime_ += dt;
        if (fadeLeft_ <= 0) from_ = nullptr;
    }
    // After an interruption the state read below may no longer be that of the clip advanced here,
    // so nothing more is decided in this step.
    if (playback_.advance(dt, *this) == Playback::Result::Interrupted) return;
    if (playback_.ended() && after_ == After::Return && !resume_.empty() && resume_ != playing)
        start(resume_, After::Loop, true);
}

// Rebuilds the pose at most once for each time it is marked dirty. It starts from the rest pose
// because a clip writes only the nodes it has channels for; without that, other nodes would keep
// values from an earlier clip.
const Pose& Model::pose() {
    if (!model()) return pose_;
    if (!poseDirty_) return pose_;
    poseDirty_ = false;
    pose_ = restPose(*model_);
    if (current_) sampleClip(*current_, playback_.time(), pose_);
    if (from_ && fadeTotal_ > 0) {
        Pose before = restPose(*model_);
        double t = fromTime_;
        // fromTime_ runs on without wrapping, so a loop of 2 s at 4.5 s is sampled at 0.5 s; a
        // clip that does not loop stops at its last pose.
        if (fromLoops_ && from_->length > 0) t = std::fmod(t, from_->length);
        sampleClip(*from_, std::min(t, from_->length), before);
        // The weight is the share of the fade already done: with 0.05 s left of 0.15 s it is about
        // 0.67 in favour of the new clip.
        blendPoses(before, pose_, 1.0f - fadeLeft_ / fadeTotal_);
        pose_ = std::move(before);
    }
    return pose_;
}

std::optional<Vec3> Model::nodePosition(std::string_view node) {
    if (!model()) return std::nullopt;
    int i = model_->node(node);
    if (i < 0) return std::nullopt;
    // Node transforms are relative to their parents, so they are chained up to model space before
    // the object's own transform is applied.
    std::vector<Transform> space = modelSpace(*model_, pose());
    return object().transformPoint(space[static_cast<std::size_t>(i)].position);
}

const std::vector<bool>& Model::shownNodes() {
    const ModelAsset* m = model().get();
    if (!m) {
        shown_.clear();
        return shown_;
    }
    // `hidden` is a public field that can change without notice, so a copy of the list last used
    // is compared by value. A change of asset or node count also forces a new pass.
    if (m != shownAsset_ || shownFor_ != hidden || shown_.size() != m->nodes.size()) {
        shownAsset_ = m;
        shownFor_ = hidden;
        shown_.assign(m->nodes.size(), true);
        // Parents come before their children, so one pass carries a hidden parent down.
        for (std::size_t i = 0; i < m->nodes.size(); ++i) {
            const ModelNode& n = m->nodes[i];
            bool named = std::find(hidden.begin(), hidden.end(), n.name) != hidden.end();
            bool under = n.parent >= 0 && !shown_[static_cast<std::size_t>(n.parent)];
            shown_[i] = !named && !under;
        }
    }
    return shown_;
}

}  // namespace engine::anim
