/*
 * Builds the scene the hazard tests run in and reads back what happened there. The constructor
 * registers the component kinds, installs one recorder under both framework interfaces and makes
 * the manager. A test then adds a mission, a player and boxes, and advances frames. Calls that
 * reach the recorder become lines of text that tests filter by prefix, while mission success is
 * counted from analytics events.
 */
#include "tests/game/hazards/hazard_kit.hpp"

#include "engine/ui/label.hpp"
#include "game/hazards/kinds.hpp"
#include "game/mission/countdown.hpp"

namespace hazardtest {

// Returns false and records nothing when the name is not in the set, so a caller can tell that the
// object lacks this receiver. The amount is cut to a whole number: 200.0f on "Far" gives "body Far
// 200".
bool RecordingFramework::note(const std::set<std::string>& set, const char* what, engine::SceneObject& o,
                              float amount) {
    if (!set.contains(o.name())) return false;
    calls.push_back(std::string(what) + " " + o.name() + " " + std::to_string(static_cast<int>(amount)));
    return true;
}

std::vector<std::string> RecordingFramework::with(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& c : calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

HazardKit::HazardKit() : HazardKit(std::string(SS_CONTENT_DIR)) {}

HazardKit::HazardKit(const std::string& contentDir) : GameKit(nullptr, contentDir) {
    game::registerMissionKinds(world.types());
    game::hazards::registerKinds(world.types());
    engine::physics::registerKinds(world.types());
    world.services().set<game::hazards::FpsLinks>(&fw);
    world.services().set<game::MissionFramework>(&fw);
    makeManager();
}

// The world is emptied while the recorder is still installed, and the links are nulled after that,
// because fw is destroyed before the GameKit base.
HazardKit::~HazardKit() {
    world.clear();
    world.services().set<game::hazards::FpsLinks>(nullptr);
    world.services().set<game::MissionFramework>(nullptr);
}

game::LevelManager& HazardKit::makeMission(int levelNo, int missions) {
    manager().levelNo = levelNo;
    engine::SceneObject& o = world.create("Level Manager");
    auto label = [&](const char* name) {
        return engine::Ref<engine::ui::Label>(&world.create(name, &o).add<engine::ui::Label>());
    };
    auto& lm = o.add<game::LevelManager>();
    lm.setEnabled(false);
    lm.countdown = engine::Ref<game::Countdown>(&world.create("Countdown", &o).add<game::Countdown>());
    lm.countdown->setEnabled(false);
    lm.aud = engine::Ref<engine::audio::AudioSource>(&o.add<engine::audio::AudioSource>());
    lm.missionRewardText = label("Reward");
    lm.doubleRewardText = label("Double Reward");
    lm.currencyTextGamePlay = label("Coins");
    lm.playerWeapons = world.create("Weapons", &o).ref();
    lm.levelComplePannel = world.create("Complete Panel", &o).ref();
    lm.levelComplePannel->setActive(false);
    lm.healthFTU_Panel = world.create("Health Hint Panel", &o).ref();
    lm.enemyFTU_Panel = world.create("Enemy Hint Panel", &o).ref();
    lm.enemyFTU_Panel->setActive(false);
    for (int i = 0; i < 3; ++i) lm.levelCompleteStars.push_back(world.create("Star", &o).ref());
    // Both lists grow together, so one mission index fits either. Names count from one: index 15
    // is "Level 16".
    for (int i = 0; i < missions; ++i) {
        lm.levels.push_back(world.create("Level " + std::to_string(i + 1), &o).ref());
        lm.enemiesPerLevel.push_back(0);
    }
    lm.totalTime = 300;
    lm.countdown->timeLeft = 300;
    mission = &lm;
    return lm;
}

engine::SceneObject& HazardKit::makePlayer(engine::Vec3 at) {
    engine::SceneObject& p = world.create("Player");
    p.setTag("Player");
    p.setLayer(11);
    p.setPosition(at);
    auto& capsule = p.add<engine::physics::CapsuleCollider>();
    capsule.setRadius(0.4f);
    capsule.setHeight(1.8f);
    auto& body = p.add<engine::physics::RigidBody>();
    body.isKinematic = true;
    return p;
}

engine::SceneObject& HazardKit::box(const std::string& name, engine::Vec3 at, engine::Vec3 size, int layer) {
    engine::SceneObject& b = world.create(name);
    b.setLayer(layer);
    b.setPosition(at);
    b.add<engine::physics::BoxCollider>().setSize(size);
    return b;
}

// Matches the whole name, built from the manager's current levelNo: 15 counts only
// "Level16Success".
int HazardKit::successEvents() const {
    // Each completion request sends one bare event of this name.
    const std::string name = "Level" + std::to_string(game::GameManager::Instance()->levelNo + 1) + "Success";
    int n = 0;
    for (auto& e : analytics.events())
        if (e.name == name) ++n;
    return n;
}

}  // namespace hazardtest
