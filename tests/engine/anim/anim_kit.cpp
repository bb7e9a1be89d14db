/*
 * Builds the objects that animation tests play clips on and lets a test see which events ran. The
 * helpers parse JSON text into shared immutable clips or controllers, then create an object that
 * carries a Marker next to its player. Events in a clip call the Marker operations registered by
 * name in describe, and Mark leaves a journal line that the fixture reads back.
 */
#include "tests/engine/anim/anim_kit.hpp"

#include <nlohmann/json.hpp>

#include "engine/describe.hpp"
#include "engine/scene_file.hpp"

namespace animtest {

ENGINE_DEFINE_KIND(Marker)
void Marker::describe(engine::TypeBuilder<Marker>& t) {
    // Events find an operation by these strings, so renaming one here breaks the JSON clips that
    // use it.
    t.operation("Mark", &Marker::Mark)
        .operation("Destroy", &Marker::Destroy)
        .operation("Hide", &Marker::Hide)
        .operation("StopPlayer", &Marker::StopPlayer)
        .operation("Restart", &Marker::Restart)
        .operation("Close", &Marker::Close)
        .operation("Wipe", &Marker::Wipe)
        .operation("Fail", &Marker::Fail);
}

void Marker::Mark(std::string label) {
    world().services().get<testkit::Journal>().add(label + "@" + std::to_string(time().frameCount()));
}
void Marker::Destroy() { world().destroy(object()); }
void Marker::Hide() { object().setActive(false); }
void Marker::StopPlayer() { object().get<engine::anim::Animation>()->setEnabled(false); }
void Marker::Restart() {
    auto* a = object().get<engine::anim::Animation>();
    a->setEnabled(false);
    a->setEnabled(true);
}
void Marker::Close() {
    StopPlayer();
    Hide();
}
void Marker::Wipe() { world().replaceScene(engine::SceneSpec{}); }
void Marker::Fail() { throw std::runtime_error("marker failed"); }

engine::anim::ClipPtr clip(const char* json) {
    return std::make_shared<const engine::anim::Clip>(engine::anim::Clip::parse(nlohmann::json::parse(json), "test"));
}

engine::anim::ControllerPtr controller(const char* json) {
    return std::make_shared<const engine::anim::Controller>(
        engine::anim::Controller::parse(nlohmann::json::parse(json), "test"));
}

AnimTest::AnimTest() { w.types().of<Marker>(); }

engine::anim::Animation& AnimTest::animation(const char* clipJson, const char* name) {
    engine::SceneObject& o = w.create(name);
    o.setActive(false);  // given its clip before it starts
    o.add<Marker>();
    auto& a = o.add<engine::anim::Animation>();
    a.setClip(clip(clipJson));
    o.setActive(true);
    return a;
}

engine::anim::Animator& AnimTest::animator(const char* controllerJson, const char* name) {
    engine::SceneObject& o = w.create(name);
    o.setActive(false);
    o.add<Marker>();
    auto& a = o.add<engine::anim::Animator>();
    a.setController(controller(controllerJson));
    o.setActive(true);
    return a;
}

// Only growth during this call counts, since the size is taken first. A result of 0 means that
// `limit` frames passed without a new line; it cannot be mistaken for a frame, as at least one has
// run by then.
std::int64_t AnimTest::frameOfNextMark(int limit) {
    std::size_t before = t.journal.lines.size();
    for (int i = 0; i < limit; ++i) {
        w.frame(1.0 / 50);
        if (t.journal.lines.size() != before) return w.time().frameCount();
    }
    return 0;
}

}  // namespace animtest
