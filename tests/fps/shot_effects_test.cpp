// What a shot shows: it leaves the drawn gun's muzzle with a flash, a tracer and a case,
// lands where the eye's ray lands whether or not a gun is drawn, throws up what it hit,
// and the gun is held in the chosen character's sleeves.

#include <algorithm>
#include <optional>

#include "engine/anim/model.hpp"
#include "engine/render/particles.hpp"
#include "fps/chosen_character.hpp"
#include "fps/view_model.hpp"
#include "tests/fps/fps_kit.hpp"

using namespace fpstest;
using engine::SceneObject;
using engine::Vec3;
using engine::render::Burst;
using engine::render::Particle;
using engine::render::Particles;

namespace {

// A range with the player on it.
struct Range {
    Kit k;
    PlayerParts p;
    fps::ViewModel* view = nullptr;
    engine::anim::Model* model = nullptr;
    Range() { k.floor(); }
    // The player, with the shipped pistol's model drawn in front of the eye unless `bare`.
    void arm(bool bare = false, const char* asset = "gun0") {
        p = k.player({0, 0, 0});
        if (!bare) {
            SceneObject& v = k.world.create("View", &p.gun->object());
            v.setActive(false);  // set up before its first activation, as a scene file does
            model = &v.add<engine::anim::Model>();
            model->asset = asset;
            model->clipName = "idle";
            view = &v.add<fps::ViewModel>();
            v.setActive(true);
        }
        k.frames(20);  // drawn and raised
    }
    void shoot(Vec3 at) {
        p.pc->lookAt(at);
        k.frames();
        p.pc->intent.shots = 1;
        k.frames();
    }
    // Particles within `r` of a point.
    std::vector<Particle> near(Vec3 at, float r) {
        std::vector<Particle> out;
        if (Particles* ps = Particles::find(k.world))
            for (const Particle& q : ps->live())
                if (distance(q.position, at) < r) out.push_back(q);
        return out;
    }
};

struct Shots : ::testing::Test, Range {};

TEST_F(Shots, AShotLeavesTheDrawnGunsMuzzleWithAFlashATracerAndACase) {
    arm();
    k.box("Wall", {0, 1.5f, 12}, {6, 3, 1});
    k.frames();
    const std::optional<Vec3> muzzle = view->point("muzzle");
    ASSERT_TRUE(muzzle) << "the shipped gun has its muzzle node";
    const Vec3 eye = p.eye->position();
    EXPECT_GT(distance(*muzzle, eye), 0.3f) << "ahead of the eye, where the gun is held";
    EXPECT_GT(p.pc->object().inverseTransformPoint(*muzzle).x, 0.05f) << "on the right";
    shoot({0, 1.5f, 11.5f});
    ASSERT_EQ(p.effects->shots, 1);
    // The gun's pose of the frame before: within a hand's breadth of where it is now.
    EXPECT_LT(distance(p.effects->lastMuzzle, *view->point("muzzle")), 0.05f);
    Particles& ps = *Particles::find(k.world);
    EXPECT_EQ(ps.stats().tracers, 1);
    EXPECT_EQ(ps.stats().shells, 1);
    const auto tracer =
        std::find_if(ps.live().begin(), ps.live().end(), [](const Particle& q) { return q.additive && q.length > 1; });
    ASSERT_NE(tracer, ps.live().end());
    // On its way from the muzzle to the wall's face, not from the eye.
    const Vec3 way = (Vec3{0, 1.5f, 11.5f} - p.effects->lastMuzzle).normalized();
    EXPECT_GT(dot(tracer->axis, way), 0.999f);
    EXPECT_FALSE(near(p.effects->lastMuzzle, 0.3f).empty()) << "flash and smoke at the muzzle";
    EXPECT_FALSE(near({0, 1.5f, 11.5f}, 0.8f).empty()) << "and dust off the wall";
}

TEST_F(Shots, WhereAShotLandsIsTheEyesRayWithTheGunDrawnOrNot) {
    auto play = [](bool bare) {
        Range s;
        s.arm(bare);
        s.k.pool();  // bullet holes to compare
        EnemyParts e = s.k.enemy("Guard", {1, 0, 14}, 0);
        SceneObject& wall = s.k.box("Wall", {-6, 1.5f, 8}, {1, 3, 6});
        s.k.frames();
        s.shoot(fps::PlayerController::aimPoint(*e.root));
        s.k.frames(15);  // the pistol's pace
        s.shoot({-5.5f, 1.2f, 8});
        auto holes = wall.getAllInChildren<fps::BulletHole>(true);
        return std::pair{e.body->hitPoints, holes.empty() ? Vec3{} : holes[0]->object().position()};
    };
    const auto drawn = play(false), bare = play(true);
    EXPECT_EQ(drawn.first, 65);
    EXPECT_EQ(drawn.first, bare.first);
    EXPECT_EQ(drawn.second, bare.second);
    EXPECT_NE(drawn.second, Vec3{});
}

TEST_F(Shots, WhatAShotHitsThrowsUpItsOwnStuff) {
    arm();
    EnemyParts e = k.enemy("Guard", {0, 0, 10}, 0);
    k.box("Container", {5, 1.5f, 10}, {2, 3, 2});
    k.box("Crate", {-5, 1.5f, 10}, {2, 3, 2});
    k.box("Wall", {0, 1.5f, -10}, {6, 3, 1});
    k.frames();
    struct Case {
        const char* what;
        Vec3 aim;
        Vec3 face;  // where the shot meets it
        std::function<bool(const Particle&)> kind;
    };
    auto blood = [](const Particle& q) { return !q.additive && q.color0.r > 5 * q.color0.g; };
    auto spark = [](const Particle& q) { return q.additive && !q.round; };
    auto dust = [](const Particle& q) { return !q.additive && q.round && q.color0.g > 0.4f; };
    const Case cases[] = {
        {"a body bleeds", fps::PlayerController::aimPoint(*e.root), {0, 0, 0}, blood},
        {"metal sparks", {4, 1.5f, 9}, {4, 1.5f, 9}, spark},
        {"wood gives dust", {-4, 1.5f, 9}, {-4, 1.5f, 9}, dust},
        {"concrete gives dust", {0, 1.5f, -9.5f}, {0, 1.5f, -9.5f}, dust},
    };
    for (const Case& c : cases) {
        Particles::of(k.world).clear();
        shoot(c.aim);
        const Vec3 at = c.face == Vec3{} ? c.aim : c.face;
        std::vector<Particle> there = near(at, 0.8f);
        EXPECT_GE(std::count_if(there.begin(), there.end(), c.kind), 2) << c.what;
        EXPECT_EQ(std::count_if(there.begin(), there.end(), blood) > 0, std::string(c.what) == "a body bleeds")
            << c.what;
        k.frames(30);
    }
}

TEST_F(Shots, TheGunIsHeldInTheChosenCharactersSleeves) {
    arm();
    struct Case {
        const char* chosen;
        std::vector<std::string> hidden;
    };
    const Case cases[] = {{"ghost", {"hands.viper"}},
                          {"viper", {"hands.ghost"}},
                          {"nobody", {"hands.viper"}}};  // no such sleeves: the first character's
    for (const Case& c : cases) {
        fps::ChosenCharacter::of(k.world).name = c.chosen;
        k.frames();
        EXPECT_EQ(model->hidden, c.hidden) << c.chosen;
        EXPECT_EQ(view->character, c.chosen);
        const auto& asset = *model->model();
        const auto& shown = model->shownNodes();
        for (const char* hands : {"hands.ghost", "hands.viper"}) {
            const int i = asset.node(hands);
            ASSERT_GE(i, 0) << hands;
            EXPECT_EQ(shown[static_cast<std::size_t>(i)],
                      std::find(c.hidden.begin(), c.hidden.end(), hands) == c.hidden.end())
                << c.chosen << " " << hands;
        }
        EXPECT_TRUE(shown[static_cast<std::size_t>(asset.node("gun0"))]) << "the gun itself always";
    }
}

TEST_F(Shots, ThroughAScopeTheShotLeavesUnderTheEyeAndNoCaseFlies) {
    arm(false, "gun4");
    view->scoped = true;
    k.box("Wall", {0, 1.5f, 12}, {6, 3, 1});
    p.pc->intent.aim = true;
    k.frames(5);
    ASSERT_TRUE(view->hidden);
    shoot({0, 1.5f, 11.5f});
    EXPECT_EQ(p.effects->shots, 1);
    EXPECT_EQ(Particles::find(k.world)->stats().shells, 0);
    const Vec3 local = p.eye->inverseTransformPoint(p.effects->lastMuzzle);
    EXPECT_LT(std::fabs(local.x), 0.2f);
    EXPECT_LT(local.y, 0);
}

}  // namespace
