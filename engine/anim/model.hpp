#pragma once
// Model: draws a glTF model (content/models/NAME.glb) on its object and plays its clips,
// with cross-fades and events at clip times. The object's origin is the model's.
//
// Fields (scene files):
//   "asset": "enemy_rifleman"   content/models/enemy_rifleman.glb (checked when the scene
//                               loads: a missing file names the file, object and field)
//   "clip": "idle"              played from activation; "" holds the rest pose
//   "loop": true                whether that first clip loops
//   "speed": 1, "updateMode": "scaled"
//   "crossFade": 0.15           seconds a change of clip blends over
//   "color": [1,1,1,1]          multiplies every material's base colour
//   "hidden": ["hands.viper"]   nodes not drawn, with everything below them (a model
//                               carrying alternatives: one character's sleeves or another's)
//   "events": [{"clip": "fire", "time": 0, "operation": "Flash", "kind": "...", "arg": 1}]
//                               operations by name on the object's components, fired like
//                               any clip's (engine/anim/clip.hpp)
// Operations: Play(clip) loops it; PlayOnce(clip) plays it once and goes back to the clip
// that looped before; PlayAndHold(clip) plays it once and keeps its last pose (deaths).
// Read only: "playing" (the clip now playing).
//
// Clip timing and events come from the clip lengths in the file, the same headless and
// windowed; the pose is worked out only when asked (the renderer, a muzzle position).
// A file that cannot be read is logged once (file and fault) and the renderer draws a
// fallback in its place; an unknown clip is logged once and the pose stays as it was.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/clip.hpp"
#include "engine/anim/model_asset.hpp"
#include "engine/anim/playback.hpp"
#include "engine/anim/player.hpp"

namespace engine::anim {

struct ModelEvent {
    std::string clip;
    ClipEvent event;
};

class Model final : public Player {
    ENGINE_KIND(Model)
public:
    std::string asset;
    std::string clipName;  // field "clip"
    bool loop = true;
    float crossFade = 0.15f;
    Color color{1, 1, 1, 1};
    std::vector<std::string> hidden;
    std::vector<ModelEvent> events;
    std::string playing;  // read only

    // The model, or null when the file cannot be read (logged once).
    ModelPtr model();
    void Play(std::string clip);
    void PlayOnce(std::string clip);
    void PlayAndHold(std::string clip);
    double clipTime() const { return playback_.time(); }
    bool fading() const { return fadeLeft_ > 0; }

    // The pose now: local transforms a node (cross-fade applied); empty without a model.
    const Pose& pose();
    // A node's position in the world in the current pose; nullopt when there is none of that name.
    std::optional<Vec3> nodePosition(std::string_view node);
    // Whether node i is drawn: not named in `hidden`, nor below a node that is. Empty
    // without a model.
    const std::vector<bool>& shownNodes();

protected:
    void begin() override;
    void end() override;
    void update(double dt) override;

private:
    enum class After { Loop, Return, Hold };
    void start(const std::string& name, After after, bool fade);
    ClipPtr clipFor(const std::string& name, bool looping);

    ModelPtr model_;
    bool failed_ = false;
    std::map<std::pair<std::string, bool>, ClipPtr> clips_;
    Playback playback_;
    const ModelClip* current_ = nullptr;
    After after_ = After::Loop;
    std::string resume_;  // the looping clip PlayOnce goes back to
    // The clip faded out of: its data, its time (advancing) and whether it looped.
    const ModelClip* from_ = nullptr;
    double fromTime_ = 0;
    bool fromLoops_ = false;
    float fadeLeft_ = 0, fadeTotal_ = 0;
    Pose pose_;
    bool poseDirty_ = true;
    std::set<std::string> reported_;  // unknown clips, named once each
    std::vector<bool> shown_;
    std::vector<std::string> shownFor_;  // the `hidden` list shown_ was worked out for
    const ModelAsset* shownAsset_ = nullptr;
};

}  // namespace engine::anim
