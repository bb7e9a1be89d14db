// Each call into the mission controller, exactly when the framework promises it.

#include <cmath>
#include <functional>

#include "engine/describe.hpp"
#include "engine/physics/character_motor.hpp"
#include "fps/layers.hpp"
#include "fps/mission_hooks.hpp"
#include "fps/damage.hpp"
#include "tests/fps/fps_kit.hpp"

using namespace fpstest;
using engine::SceneObject;
using engine::Vec3;
using Lines = std::vector<std::string>;

namespace {

// A controller that notes what the enemy looked like when its death was reported, and
// may act from inside the hook as the mission controller does.
class DeathWitness : public engine::Script, public fps::MissionHooks {
    ENGINE_KIND(DeathWitness)
public:
    // Holds one line per enemy AI per death, not one per death: with a single guard in the world a
    // death adds one line, with three enemies it adds three.
    std::vector<std::string> seen;
    int deaths = 0;
    std::function<void()> onDeath;
    // The hook does not say who died, so every enemy AI in the world is noted. The capsule is read
    // without a null check, so each enemy needs a CapsuleCollider on the same object as its AI.
    void EnemyDead() override {
        ++deaths;
        for (auto* ai : fps::findEnemyAIs(world())) {
            auto* capsule = ai->object().get<engine::physics::CapsuleCollider>();
            seen.push_back(ai->object().name() + " " + fps::enemyStateName(ai->current()) +
                           (capsule->enabled() ? " solid" : " gone"));
        }
        // Runs last, so that when the callback kills more enemies the nested calls append their
        // notes after this death's and the count already includes it.
        if (onDeath) onDeath();
    }
    void Detected() override {}
    void LevelComplete(int) override {}
    void LevelFail(int) override {}
    SceneObject* refillOffer() override { return nullptr; }
};

}  // namespace

ENGINE_DEFINE_KIND(DeathWitness)
void DeathWitness::describe(engine::TypeBuilder<DeathWitness>&) {}

namespace {

TEST(MissionHookSlot, ReadsTheLiveControllerAndNothingOnceItIsDestroyed) {
    Kit k;
    EXPECT_EQ(fps::missionHooks(k.world), k.mission);
    SceneObject& other = k.world.create("Other Mission");
    // Adding the component is enough to move the slot; no setMissionHooks call is made for it.
    auto& second = other.add<fps::ArenaMissionRecorder>();
    EXPECT_EQ(fps::missionHooks(k.world), &second) << "the newest controller takes the slot";
    k.world.destroy(other);
    // The frame lets the destruction finish. The slot then stays empty rather than falling back to
    // the kit's first controller, which is still alive and has to be put back by hand.
    k.frames();
    EXPECT_EQ(fps::missionHooks(k.world), nullptr) << "a destroyed controller is never called";
    fps::setMissionHooks(*k.mission);
    EXPECT_EQ(fps::missionHooks(k.world), k.mission);
    // No frame runs between this and the next read, so the slot must already turn null while the
    // object is only waiting to be removed.
    k.world.destroy(k.mission->object());
    EXPECT_EQ(fps::missionHooks(k.world), nullptr) << "nor one whose destruction is under way";
}

// Every way an enemy dies reports it once, as the first step of the death.
TEST(EnemyDeathHook, EveryDeathIsReportedOnceBeforeTheBodyChanges) {
    // The kill gets both the guard and the kit, since some deaths act on one enemy's parts and the
    // last one on the whole world.
    struct Case {
        const char* name;
        std::function<void(EnemyParts&, Kit&)> kill;
    };
    // An enemy starts with 100 hit points, so 150 and 500 kill outright. The 25 to the head is too
    // little by itself and kills only through the head zone's multiplier.
    const std::vector<Case> cases = {
        {"die now", [](EnemyParts& e, Kit&) { e.body->DieNow(); }},
        {"body damage",
         [](EnemyParts& e, Kit&) {
             fps::applyDamage(*e.root, {.amount = 150, .direction = {0, 0, 1}, .byPlayer = true});
         }},
        {"head zone", [](EnemyParts& e, Kit&) { fps::applyDamage(*e.head, {.amount = 25, .byPlayer = true}); }},
        {"two hits",
         [](EnemyParts& e, Kit&) {
             // The first 60 leaves 40 and must report nothing; the second takes the guard below
             // zero. A report on each hit would put two lines in the notes.
             fps::applyDamage(*e.root, {.amount = 60, .byPlayer = true});
             fps::applyDamage(*e.root, {.amount = 60, .byPlayer = true});
         }},
        {"explosion", [](EnemyParts& e, Kit&) { fps::applyDamage(*e.root, {.amount = 500, .explosion = true}); }},
        {"kill all", [](EnemyParts&, Kit& k) { fps::killAllEnemies(k.world); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        auto& witness = k.world.create("Witness").add<DeathWitness>();
        // The witness replaces the kit's own recorder, which is why this test reads its notes and
        // not the kit's list of hooks.
        fps::setMissionHooks(witness);
        EnemyParts e = k.enemy("Guard", {0, 0, 5});
        k.frames(2);
        c.kill(e, k);
        // A single line proves a single report, and its words prove the order: the AI was still
        // Idle and the capsule still enabled when the hook ran. Reported after the state change,
        // the line would say Dead.
        EXPECT_EQ(witness.seen, Lines{"Guard Idle solid"});
        EXPECT_TRUE(e.body->dead);
        EXPECT_STREQ(fps::enemyStateName(e.ai->current()), "Dead");
        // A dead body takes no more deaths.
        e.body->DieNow();
        // Enough to kill a fresh guard, so only the check for an already dead body keeps the count
        // at one.
        fps::applyDamage(*e.root, {.amount = 100, .byPlayer = true});
        EXPECT_EQ(witness.seen.size(), 1u);
    }
}

TEST(EnemyDeathHook, AKillAllFromInsideTheHookCountsEveryEnemyOnce) {
    Kit k;
    k.floor();
    auto& witness = k.world.create("Witness").add<DeathWitness>();
    fps::setMissionHooks(witness);
    k.enemy("A", {0, 0, 5});
    EnemyParts b = k.enemy("B", {3, 0, 5});
    k.enemy("C", {6, 0, 5});
    k.frames();
    // The kill-all sets off the hook again for the other enemies, and each of those calls runs
    // this callback too. The flag is cleared before the kill-all starts, so the nested calls do
    // not start another one.
    bool once = true;
    witness.onDeath = [&] {
        if (std::exchange(once, false)) fps::killAllEnemies(k.world);
    };
    // B's death is the outer call: it counts 1, and the kill-all inside its hook adds A and C,
    // making 3. If B could be killed again while its own death is being reported, the count would
    // be 4.
    b.body->DieNow();
    EXPECT_EQ(witness.deaths, 3);
    k.frames();
    EXPECT_EQ(fps::findEnemyBodies(k.world).size(), 3u) << "the bodies lie until they are removed";
    // At 0.02 s a frame this is 6 s, long enough for the bodies to be removed.
    k.frames(300);
    EXPECT_TRUE(fps::findEnemyBodies(k.world).empty());
}

// Health after a hit: yellow at 55 or less, red at 25 or less, and the refill offer in both.
TEST(PlayerHitHook, ColoursAndTheRefillOfferFollowTheHealthLeft) {
    const engine::Color green{0, 1, 0, 1}, yellow{1, 0.92f, 0.016f, 1}, red{1, 0, 0, 1};
    struct Case {
        float start, hit;
        engine::Color bar;
        bool offer;
    };
    // The rows sit on both sides of the limits: 100 - 44.9 leaves 55.1 and stays green, 100 - 45
    // leaves exactly 55 and is yellow, 26 - 1 leaves exactly 25 and is red. A hit that leaves 0.5
    // still counts as low health, one that leaves 0 as death.
    const std::vector<Case> cases = {
        {100, 40, green, false}, {100, 44.9f, green, false}, {100, 45, yellow, true},
        {60, 30, yellow, true},  {100, 75, red, true},       {26, 1, red, true},
        {30, 29.5f, red, true},  {10, 10, green, false},  // the killing hit: no offer, no colour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " - " << c.hit);
        Kit k;
        k.floor();
        PlayerParts p = k.player({0, 0, 0});
        k.frames();
        // Written straight into the field after the first frame, so the bar is not recoloured by
        // it. That is why the last row, starting at 10, still expects green: only the hit itself
        // could have changed the colour.
        p.pc->hitPoints = c.start;
        p.pc->ApplyDamage(c.hit, p.root, true);
        EXPECT_EQ(p.bar->color(), c.bar);
        // After a hit that leaves the bar green the label must differ from it, because it still
        // has its own colour; in the other rows the two must match.
        EXPECT_EQ(p.label->color == c.bar, c.bar != green) << "the label changes with the bar";
        EXPECT_EQ(p.popUp->activeSelf(), c.offer);
        // The fill is a share of 100 and not of the starting value: 60 - 30 gives 0.3.
        EXPECT_FLOAT_EQ(p.bar->fillAmount(), std::max(0.0f, c.start - c.hit) / 100);
        EXPECT_EQ(p.pc->dead, c.start - c.hit <= 0);
        EXPECT_TRUE(p.pc->lastHitMelee);
    }
}

TEST(PlayerHitHook, EveryHitAtLowHealthShowsTheOfferAgainAndTheRefillTurnsTheBarGreen) {
    Kit k;
    k.floor();
    PlayerParts p = k.player({0, 0, 0});
    k.frames();
    p.pc->ApplyDamage(50, nullptr, false);
    EXPECT_TRUE(p.popUp->activeSelf());
    EXPECT_EQ(p.label->text, "50");
    // Hidden by hand between two hits, at 50 and 49 left. Both are below the limit of 55, so an
    // offer made only on crossing the limit would stay hidden after the second.
    p.popUp->setActive(false);
    p.pc->ApplyDamage(1, nullptr, false);
    EXPECT_TRUE(p.popUp->activeSelf());
    fps::refillPlayerHealth(k.world);
    EXPECT_EQ(p.pc->hitPoints, 100);
    EXPECT_EQ(p.bar->color(), (engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(p.bar->fillAmount(), 1);
    EXPECT_EQ(p.label->text, "49") << "the refill leaves the number label alone";
}

TEST(DetectionHook, ThePlayerEnteringARangeZoneIsReportedOncePerEntry) {
    Kit k;
    k.floor();
    PlayerParts p = k.player({0, 0, 0});
    k.zone("Range", fps::kTagRange, {0, 1, 10}, {4, 2, 4});
    k.zone("Other", "Untagged", {10, 1, 0}, {4, 2, 4});
    // The guard is inside before the player ever arrives, so a zone that reported anything
    // entering it would fail the first check.
    k.enemy("Guard", {-1, 0, 10});  // stands in the zone from the start
    k.frames(3);
    EXPECT_TRUE(k.hooks().empty()) << "an enemy in the zone is not the player";
    p.root->setPosition({10, 0, 0});
    k.frames(3);
    EXPECT_TRUE(k.hooks().empty()) << "a zone not tagged range";
    p.root->setPosition({0, 0, 10});
    k.frames();
    // Taken right after the first frame in the zone, which is the frame the report must carry. The
    // three frames that follow, spent standing inside, must add no second line.
    const long entered = k.world.time().frameCount();
    k.frames(3);
    EXPECT_EQ(k.hooks(), Lines{"Detected"});
    EXPECT_EQ(k.hookFrame("Detected"), entered);
    // Leaving the zone makes the next entry count as a new one.
    p.root->setPosition({0, 0, 0});
    k.frames(2);
    p.root->setPosition({0, 0, 10});
    k.frames(2);
    EXPECT_EQ(k.hooks(), (Lines{"Detected", "Detected"}));
}

// A use hold that began on something usable within reach completes with 1 when it ends;
// the floor, a wall or anything else in reach does nothing.
TEST(UseHook, AHoldBegunOnAUsableObjectCompletesWhenItEnds) {
    // UsableParent puts the tag on the parent only, while the collider the eye meets stays without
    // it.
    enum class Target { Usable, UsableParent, Untagged };
    struct Case {
        const char* name;
        float distance;  // of the object in front, from the player's eye; 0: none
        Target target;
        bool turnToItWhileHeld;
        bool completes;
    };
    const std::vector<Case> cases = {
        {"usable in reach", 2, Target::Usable, false, true},
        {"a collider of a usable object", 2, Target::UsableParent, false, true},
        {"a wall in reach", 2, Target::Untagged, false, false},
        {"usable out of reach", 4, Target::Usable, false, false},
        {"begun on nothing, turned to something usable", 0, Target::Usable, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit k;
        k.floor();
        PlayerParts p = k.player({0, 0, 0});
        if (c.distance > 0) {
            // The box is 0.5 deep, so the extra 0.25 puts its near face, not its centre, at the
            // wanted distance: for 2 the centre is at 2.25 and the face at 2.
            engine::SceneObject& front = k.box("Intel", {0, 1.5f, c.distance + 0.25f}, {4, 3, 0.5f});
            if (c.target == Target::Usable) front.setTag("Usable");
            if (c.target == Target::UsableParent) {
                engine::SceneObject& holder = k.world.create("Intel Case");
                holder.setTag("Usable");
                front.setParent(&holder);
            }
        }
        // Its face is also 2 away, but to the right, so it is usable and in reach in every row.
        // Looking ahead must not find it, and turning to it in the middle of a hold must not count
        // either.
        engine::SceneObject& side = k.box("Side Intel", {2.25f, 1.5f, 0}, {0.5f, 3, 4});
        side.setTag("Usable");
        k.frames();
        p.pc->lookAt(p.pc->eyePosition() + Vec3{0, 0, 1});
        // What the eye rests on when the key goes down decides the outcome, so the look direction
        // is set before this.
        k.world.input().setKey("e", true);
        k.frames(10);
        if (c.turnToItWhileHeld) p.pc->lookAt(p.pc->eyePosition() + Vec3{1, 0, 0});
        k.frames(10);
        EXPECT_TRUE(k.hooks().empty()) << "nothing while the hold lasts";
        k.world.input().setKey("e", false);
        k.frames();
        EXPECT_EQ(k.hooks(), c.completes ? Lines{"LevelComplete 1"} : Lines{});
        if (c.completes) {
            // The completion falls in the very frame that sees the key released, not a later one.
            EXPECT_EQ(k.hookFrame("LevelComplete 1"), k.world.time().frameCount());
            EXPECT_EQ(k.mission->lastCompleteIndex, 1);
        }
    }
}

// Looking down at the floor at one's feet wins nothing.
TEST(UseHook, TheFloorAtOnesFeetIsNotUsable) {
    Kit k;
    k.floor();
    PlayerParts p = k.player({0, 0, 0});
    k.frames();
    // The floor is close under the eye here, so reach alone would accept it.
    p.pc->lookAt(p.pc->eyePosition() + Vec3{0, -1, 0.1f});
    k.world.input().setKey("e", true);
    k.frames(5);
    k.world.input().setKey("e", false);
    k.frames(2);
    EXPECT_TRUE(k.hooks().empty());
}

TEST(DeathHook, TheFadeGoesBlackThenLevelFailThenTheFadeHidesOneSecondLater) {
    Kit k;
    k.floor();
    PlayerParts p = k.player({0, 0, 0});
    k.frames();
    // 20 more than the player has; the hit points stop at 0 and do not go negative.
    p.pc->ApplyDamage(120, nullptr, false);
    EXPECT_TRUE(p.pc->dead);
    EXPECT_EQ(p.pc->hitPoints, 0);
    EXPECT_TRUE(p.fade->activeSelf());
    const long died = k.world.time().frameCount();
    // Half of the 1 s fade, 25 x 0.02 s, so the alpha is 0.5 and the failure is not reported yet.
    k.frames(25);
    EXPECT_NEAR(p.fade->get<engine::ui::Image>()->color().a, 0.5f, 1e-4f);
    EXPECT_TRUE(k.hooks().empty());
    k.frames(25);
    // fadeTime 1 s: 50 frames of 0.02 s.
    EXPECT_EQ(k.hooks(), Lines{"LevelFail 0"});
    EXPECT_EQ(k.hookFrame("LevelFail 0"), died + 50);
    EXPECT_EQ(p.fade->get<engine::ui::Image>()->color().a, 1);
    // One frame short of the second that the black screen stays up; the 50th frame hides it.
    k.frames(49);
    EXPECT_TRUE(p.fade->activeSelf());
    k.frames(1);
    EXPECT_FALSE(p.fade->activeSelf()) << "hidden 1 s after LevelFail";
    // The 100 frames after this hit would cover another whole fade and its hiding, so a second
    // death would show up as a second LevelFail.
    p.pc->ApplyDamage(10, nullptr, false);
    k.frames(100);
    EXPECT_EQ(k.hooks(), Lines{"LevelFail 0"}) << "a dead player dies once";
}

TEST(DeathHook, ADeadPlayerNeitherMovesNorShoots) {
    Kit k;
    k.floor();
    PlayerParts p = k.player({0, 0, 0});
    k.frames();
    p.pc->ApplyDamage(100, nullptr, false);
    // Both keys go down only after the death, so any step or shot would come from a dead player.
    k.world.input().setKey("w", true);
    k.world.input().setKey("mouse0", true);
    k.frames(10);
    EXPECT_EQ(p.root->position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(p.gun->shotsFired, 0);
}

// Bullet time: toward 1 by 3 x the scaled frame time, snapped to 1 within 0.05.
TEST(BulletTimeHook, TheTimeScaleCatchesUpTowardOne) {
    struct Case {
        float start;
        bool option, active;
        float after;  // one frame of 0.02 s unscaled
    };
    // The step shrinks with the scale itself: 0.5 moves by 0.03 to 0.53, 0.01 by only 0.0006, and
    // 0 does not move at all. From above 1 it goes down, 1.5 to 1.41. With the option off or
    // bullet time active the scale is left alone.
    const std::vector<Case> cases = {
        {0.5f, true, false, 0.5f + 3 * 0.02f * 0.5f},
        {0.01f, true, false, 0.01f + 3 * 0.02f * 0.01f},
        {1.5f, true, false, 1.5f - 3 * 0.02f * 1.5f},
        {0.8f, true, false, 0.8f + 3 * 0.02f * 0.8f},
        {0.9f, true, false, 1},  // 0.954: within 0.05
        {1.04f, true, false, 1},
        {0.5f, false, false, 0.5f},
        {0.5f, true, true, 0.5f},
        {0, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << (c.option ? " on" : " off") << (c.active ? " active" : ""));
        Kit k;
        k.floor();
        PlayerParts p = k.player({0, 0, 0});
        p.pc->bulletTime = c.option;
        p.pc->bulletTimeActive = c.active;
        k.frames();
        // Set after the warm-up frame, so exactly one frame acts on the starting value.
        k.world.time().setScale(c.start);
        k.frames();
        EXPECT_NEAR(k.world.time().scale(), c.after, 1e-6f);
    }
}

TEST(BulletTimeHook, TheSlowMotionOfALastKillIsOverInUnderTwoSecondsOfRealTime) {
    Kit k;
    k.floor();
    PlayerParts p = k.player({0, 0, 0});
    p.pc->bulletTime = true;
    k.frames();
    k.world.time().setScale(0.01f);
    int frames = 0;
    // The limit of 1000 ends the loop if the scale ever stops rising, and the checks below then
    // fail instead of the test hanging.
    while (k.world.time().scale() < 1 && frames < 1000) {
        k.frames();
        ++frames;
    }
    // Each frame multiplies the scale by 1 + 3 x 0.02 until it is within 0.05 of 1:
    // 0.01 x 1.06^n >= 0.95 first at n = 79, about 1.6 s.
    EXPECT_EQ(k.world.time().scale(), 1);
    // 95 is 0.95 / 0.01, the growth needed; ln 95 / ln 1.06 is about 78.2, rounded up to 79 whole
    // frames.
    EXPECT_EQ(frames, static_cast<int>(std::ceil(std::log(95.0) / std::log(1.06))));
    (void)p;
}

}  // namespace
