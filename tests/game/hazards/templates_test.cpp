// The shipped hazard templates: each is one instance that works as placed, on the same
// kind of floor the missions use (layer 0).

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/anim/animation.hpp"
#include "engine/anim/animation_system.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/silent_backend.hpp"
#include "engine/describe.hpp"
#include "engine/ui/image.hpp"
#include "game/hazards/bomb_diffsuer.hpp"
#include "game/hazards/mine_explosion2.hpp"
#include "game/hazards/trap_trigger.hpp"
#include "tests/game/hazards/hazard_kit.hpp"

namespace {

// The renderer's mesh kind, for reading the templates in a build without the renderer.
class MeshRendererStandIn : public engine::Component {
public:
    static constexpr const char* kKind = "MeshRenderer";
    static const engine::TypeInfo& registerKind(engine::TypeRegistry& r) { return r.add<MeshRendererStandIn>(); }
    static void describe(engine::TypeBuilder<MeshRendererStandIn>& t) {
        t.field("mesh", &MeshRendererStandIn::mesh)
            .field("color", &MeshRendererStandIn::color)
            .field("unlit", &MeshRendererStandIn::unlit);
    }
    std::string mesh;
    engine::Color color;
    bool unlit = false;
};

struct Content : hazardtest::HazardKit {
    Content() : HazardKit(SS_SHIPPED_CONTENT) {
        engine::anim::registerKinds(world.types());
        world.types().of<MeshRendererStandIn>();
        audio.silentBackend()->defineClip("mine_explosion", 1.2);
        audio.silentBackend()->defineClip("mine_beep", 0.2);
        engine::SceneObject& floor = box("Floor", {0, -0.5f, 0}, {1, 1, 1});
        floor.setLocalScale({40, 1, 40});
    }
    engine::SceneObject& place(const char* name, engine::Vec3 at) {
        return world.instantiate(name, nullptr, at, engine::Quat{});
    }
};

TEST(Templates, EveryHazardTemplateLoads) {
    Content k;
    for (const char* name : {"HazardMine", "HazardBomb", "HazardTrap", "HazardHostage", "HazardWeaponPickup",
                             "HazardEnemyHint", "HazardLaserZone", "HazardDeadBody"}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(k.place(name, {0, 0, 30}));
    }
    k.step(2);
    for (const auto& line : k.errorLines())
        EXPECT_EQ(line.rfind("GameManager:", 0), 0u) << line;  // only the missing ad service
}

TEST(Templates, MineOnAMissionFloorHitsAnEnemyAndTheChainedMine) {
    Content k;
    k.makeMission(3);
    auto& first = *k.place("HazardMine", {0, 0.12f, 0}).get<game::hazards::MineExplosion2>();
    auto& second = *k.place("HazardMine", {2.5f, 0.12f, 0}).get<game::hazards::MineExplosion2>();
    // A body part stands clear of the floor: a line of sight from a point on the floor's
    // surface is as likely to meet the floor as not.
    engine::SceneObject& enemy = k.world.create("Guard");
    enemy.setLayer(13);
    enemy.setPosition({-2, 0.9f, 1});
    enemy.add<engine::physics::CapsuleCollider>().setHeight(1.8f);
    k.fw.enemyBodies.insert("Guard");
    k.fw.players.insert("Player");
    engine::SceneObject& p = k.makePlayer({0, 0, -8});
    k.step(2);
    EXPECT_FLOAT_EQ(first.radius, 2);
    p.setPosition({-1, 0.9f, -1.5f});  // out of the second mine's reach
    k.step(30);
    EXPECT_EQ(k.fw.with("player").size(), 1u);
    EXPECT_EQ(k.fw.with("body Guard").size(), 1u);
    EXPECT_TRUE(second.detonated);
    EXPECT_EQ(k.fw.with("explosion").size(), 2u);
}

TEST(Templates, BombDefusesInAMinuteAfterItsCutScene) {
    Content k;
    k.makeMission(15);
    engine::SceneObject& bomb = k.place("HazardBomb", {0, 0, 0});
    auto* d = bomb.get<game::hazards::BombDiffsuer>();
    engine::SceneObject& p = k.makePlayer({0, 0.9f, -8});
    k.step(2);
    p.setPosition({0, 0.9f, 0});
    k.step(3 * 60 + 5);
    EXPECT_TRUE(d->imageObj->activeSelf());
    k.step(61 * 60);
    EXPECT_EQ(k.successEvents(), 1);
    EXPECT_EQ(d->completionBarImg->fillAmount(), 1.0f);
}

}  // namespace

namespace {

// Mission 3 as its layout places it: walking north from the start point into the first
// mine, the player hears the beep, takes the blast after the delay, and the neighbouring
// mine goes off once.
TEST(Templates, MissionThreeFirstMineOnThePlayersWay) {
    Content k;
    k.makeMission(3);
    std::ifstream in(SS_TOOLS_DIR "/../content/levels/mission_04.json");
    ASSERT_TRUE(in.good());
    nlohmann::json layout = nlohmann::json::parse(in);
    std::vector<engine::Ref<game::hazards::MineExplosion2>> mines;  // a chained mine removes itself
    for (const auto& o : layout.at("hazards")) {
        ASSERT_EQ(o.at("template"), "HazardMine");
        auto p = o.at("position");
        engine::SceneObject& m = k.place("HazardMine", {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
        m.setName(o.at("name"));
        mines.emplace_back(m.get<game::hazards::MineExplosion2>());
    }
    ASSERT_GE(mines.size(), 2u);
    k.fw.players.insert("Player");
    const auto& start = layout.at("start").at("pos");  // the mission's start point
    engine::SceneObject& p = k.makePlayer({start[0].get<float>(), start[1].get<float>() + 0.9f, start[2].get<float>()});
    k.step(2);
    auto* first = mines[0].get();
    while (!first->detonated && p.position().z < 0) {
        p.setPosition(p.position() + engine::Vec3{0, 0, 0.05f});  // 3 m/s
        k.step(1);
    }
    ASSERT_TRUE(first->triggered);
    EXPECT_EQ(first->object().get<engine::audio::AudioSource>()->clip, "mine_beep");
    EXPECT_TRUE(k.fw.with("player").empty());
    k.step(static_cast<int>(first->damageDelay * 60) + 2);
    EXPECT_EQ(k.fw.with("player").size(), 1u);
    k.step(120);
    int chained = 0;
    for (std::size_t i = 1; i < mines.size(); ++i)
        if (!mines[i] || mines[i]->detonated) ++chained;
    EXPECT_EQ(chained, 1);
    EXPECT_EQ(k.fw.with("explosion").size(), 2u);
}

}  // namespace
