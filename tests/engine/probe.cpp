/*
 * Records what the engine does to a script. Each lifecycle hook of Probe passes its step's name to
 * note(), which adds the object's name and writes the line to the journal service, so a test can
 * compare the order of calls across objects. The described fields and operations give tests
 * something to set and call by name.
 */
#include "tests/engine/probe.hpp"

#include "engine/describe.hpp"

namespace testkit {

std::vector<std::string> Journal::with(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

ENGINE_DEFINE_KIND(Probe)
void Probe::describe(engine::TypeBuilder<Probe>& t) {
    t.field("label", &Probe::label)
        .field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("flag", &Probe::flag)
        .field("offset", &Probe::offset)
        .field("tint", &Probe::tint)
        .field("values", &Probe::values)
        .field("target", &Probe::target)
        .field("peer", &Probe::peer)
        .field("targets", &Probe::targets)
        .operation("Ping", &Probe::Ping)
        .operation("Add", &Probe::Add)
        .operation("Scale", &Probe::Scale)
        .operation("Say", &Probe::Say)
        .operation("Pick", &Probe::Pick);
}

ENGINE_DEFINE_KIND(LoudProbe)
void LoudProbe::describe(engine::TypeBuilder<LoudProbe>& t) { t.inherit<Probe>().field("volume", &LoudProbe::volume); }

void Probe::note(const char* step) {
    // Uses find rather than get, so a probe in a world without a journal writes nothing.
    if (auto* j = world().services().find<Journal>()) j->add(std::string(step) + " " + object().name());
}

void Probe::Ping() {
    // Ping also leaves a line in the journal; the other operations show only in the field they
    // change.
    ++count;
    note("ping");
}
void Probe::Add(int n) { count += n; }
void Probe::Scale(float f) { speed *= f; }
void Probe::Say(std::string s) { label = std::move(s); }
void Probe::Pick(engine::SceneObject* o) { target = o; }

void Probe::onCreate() { note("create"); }
void Probe::onActivate() { note("activate"); }
void Probe::onDeactivate() { note("deactivate"); }
void Probe::onFirstFrame() { note("first"); }
void Probe::onFrame() { note("frame"); }
void Probe::onLateFrame() { note("late"); }
void Probe::onDestroy() { note("destroy"); }
void Probe::onQuit() { note("quit"); }

TestWorld::TestWorld(std::string contentDir) : journal(), world(engine::WorldConfig{contentDir, 7}) {
    world.types().of<Probe>();
    world.types().of<LoudProbe>();
    // The world works with this very journal through the pointer, so the tests read the lines from
    // the member.
    world.services().set<Journal>(&journal);
}

void TestWorld::frames(int n, double dt) {
    for (int i = 0; i < n; ++i) world.frame(dt);
}

}  // namespace testkit
