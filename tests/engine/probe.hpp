#pragma once
// A script that writes every step it receives into a journal, for order tests.

#include <string>
#include <vector>

#include "engine/world.hpp"

namespace testkit {

struct Journal {
    std::vector<std::string> lines;
    void add(std::string s) { lines.push_back(std::move(s)); }
    // Only lines starting with prefix.
    std::vector<std::string> with(const std::string& prefix) const;
};

class Probe : public engine::Script {
    ENGINE_KIND(Probe)
public:
    std::string label;
    int count = 0;
    float speed = 0;
    bool flag = false;
    engine::Vec3 offset{};
    engine::Color tint{};
    std::vector<float> values;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<Probe> peer;
    std::vector<engine::Ref<engine::SceneObject>> targets;

    void Ping();
    void Add(int n);
    void Scale(float f);
    void Say(std::string s);
    void Pick(engine::SceneObject* o);

protected:
    void onCreate() override;
    void onActivate() override;
    void onDeactivate() override;
    void onFirstFrame() override;
    void onFrame() override;
    void onLateFrame() override;
    void onDestroy() override;
    void onQuit() override;

private:
    void note(const char* step);
};

// A probe kind derived from another, to check references to a base kind.
class LoudProbe : public Probe {
    ENGINE_KIND(LoudProbe)
public:
    int volume = 0;
};

// A world with the test kinds registered and the journal as a service.
struct TestWorld {
    explicit TestWorld(std::string contentDir = TESTS_ENGINE_CONTENT);
    Journal journal;  // outlives the world, whose teardown still writes to it
    engine::World world;
    void frames(int n, double dt = 1.0 / 50);
};

}  // namespace testkit
