/*
 * Follows kills from the count on the HUD to their effects: reaching the target slows time and
 * then completes the mission, while the lift and bomb missions spawn enemies of their own. Deaths
 * are reported by calling EnemyDead, directly or through the recording framework, whose counters
 * show what was asked of it. MissionKit::play() replaces that framework's contents, so its fields
 * must be set after play().
 */
#include <algorithm>

#include "engine/audio/audio_source.hpp"
#include "tests/game/mission/mission_kit.hpp"

namespace {

using missiontest::MissionKit;

// Mission 2 (target 3) started and playing.
struct Kills : ::testing::Test {
    MissionKit k;
    void SetUp() override {
        k.play(2);
        k.untilMissionPanel();
        k.lm().MissionStart();
    }
};

TEST_F(Kills, TargetStartsTheSlowMotionThenCompletesAndAFourthKillStartsNothing) {
    k.lm().EnemyDead();
    k.lm().EnemyDead();
    k.frames(2);
    EXPECT_EQ(k.scale(), 1);
    EXPECT_EQ(k.text("HUD/Kills"), "2");

    k.lm().EnemyDead();
    EXPECT_EQ(k.text("HUD/Kills"), "3");
    EXPECT_EQ(k.scale(), 1);  // the slow motion begins the next frame
    k.frames(1);
    EXPECT_EQ(k.scale(), 0.01f);
    // The number of pending routines shows whether the extra kill started anything: a second
    // slow-motion routine would raise it.
    const std::size_t routines = k.world.pendingRoutineCount();
    k.lm().EnemyDead();
    EXPECT_EQ(k.world.pendingRoutineCount(), routines);
    EXPECT_EQ(k.text("HUD/Kills"), "4");

    // 2 s of scaled time at 0.01 is 1600 frames of 1/8 s (one more where float rounding
    // leaves the sum a hair short), then 1 s at full speed.
    int slow = 0;
    // The bound keeps the loop from running forever if the scale never returns to 1.
    while (k.scale() != 1 && slow < 1700) {
        k.frames(1);
        ++slow;
    }
    EXPECT_GE(slow, 1600);
    EXPECT_LE(slow, 1601);
    k.frames(7);
    EXPECT_FALSE(k.lm().levelcompleteFlag);
    k.frames(1);
    EXPECT_TRUE(k.lm().levelcompleteFlag);
    EXPECT_EQ(k.events(), missiontest::missionEvents("Success", 3));
    k.advance(5);
    EXPECT_EQ(k.events(), missiontest::missionEvents("Success", 3));  // one routine, one request
}

TEST_F(Kills, SlowMotionStandsStillBehindAPause) {
    for (int i = 0; i < 3; ++i) k.lm().EnemyDead();
    k.frames(1);
    k.lm().Pause();
    // 300 s is longer than the 200 s of slow motion plus the last second, so a sequence that
    // ignored the pause would have completed by now.
    k.advance(300);
    EXPECT_EQ(k.scale(), 0);
    EXPECT_FALSE(k.lm().levelcompleteFlag);
}

TEST_F(Kills, DetectionHuntsOnceLogsTheCountAndLoopsTheSiren) {
    // Finding no enemies must still count as a detection, so the second call may not start another
    // hunt in either case.
    for (int found : {4, 0}) {
        SCOPED_TRACE("enemy AIs " + std::to_string(found));
        k.play(2);
        k.framework.enemyAIs = found;
        k.lm().Detected();
        k.lm().Detected();
        EXPECT_EQ(k.framework.hunts, 1);
        EXPECT_EQ(k.count("all enemies " + std::to_string(found)), 1);
        EXPECT_TRUE(k.lm().detectedFlag);
        auto* siren = k.at("Siren").get<engine::audio::AudioSource>();
        EXPECT_EQ(siren->clip, "siren");
        EXPECT_TRUE(siren->loop);
        EXPECT_TRUE(siren->isPlaying());
        // The log survives play(), so it is emptied between cases to keep each count its own.
        k.logs.clear();
    }
}

TEST_F(Kills, CompletionWithIndexOneEndsTheEnemiesSilencesTheSirenAndClearsTheBomb) {
    k.lm().Detected();
    k.lm().bombFlag = true;
    k.framework.liveEnemies = 2;
    // The framework reports both deaths through EnemyDead, which takes the count from 0 to 2,
    // below the target of 3.
    k.lm().LevelComplete(1);
    EXPECT_EQ(k.lm().enemiesKilled, 2);
    EXPECT_FALSE(k.at("Siren").get<engine::audio::AudioSource>()->isPlaying());
    EXPECT_FALSE(k.lm().bombFlag);
}

TEST(LiftSpawner, MissionElevenBringsItsTargetOnLiftChildrenAfterSixSeconds) {
    MissionKit k;
    k.play(11);
    const int n = k.lm().enemiesPerLevel[11];
    ASSERT_EQ(n, 4);
    engine::SceneObject& spawned = k.at("Missions/Mission 11/Spawned");
    k.advance(6 - MissionKit::kStep);
    EXPECT_EQ(spawned.childCount(), 0);
    k.frames(1);
    ASSERT_EQ(spawned.childCount(), n);
    // All the enemies face the way of Spot 0, though each stands on its own spot; only the turn
    // about y is compared.
    const engine::Quat facing = k.at("Lift/Spot 0").localRotation();
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE("enemy " + std::to_string(i));
        const engine::SceneObject& e = *spawned.child(i);
        EXPECT_TRUE(e.name() == "Enemy A" || e.name() == "Enemy B");
        EXPECT_EQ(e.position(), k.at("Lift/Spot " + std::to_string(i)).position());
        EXPECT_NEAR(e.rotation().toEuler().y, facing.toEuler().y, 1e-3);
    }
    EXPECT_TRUE(k.framework.armed.empty());  // the lift's enemies keep their template's values
}

TEST(BombSpawner, OneEnemyAtTheStartEachKillAnotherThreeSecondsLaterUpToTheTarget) {
    MissionKit k;
    k.play(15, 4);  // a gun good enough for no upgrade panel to freeze the spawns
    k.untilMissionPanel();
    k.lm().MissionStart();
    engine::SceneObject& spawned = k.at("Missions/Mission 15/Spawned");

    k.lm().EnemyDead();  // before the bomb's cut scene: no replacement
    EXPECT_FALSE(k.lm().isCallPending("EnemiesIntantiateBombLevel"));

    // The second call must add nothing: one enemy opens the sequence, and further ones come from
    // kills.
    k.lm().StartEnemyInsBombLvl();
    k.lm().StartEnemyInsBombLvl();
    EXPECT_EQ(spawned.childCount(), 1);
    EXPECT_EQ(k.lm().noOfEnemiesIns, 1);
    const game::SpawnedEnemyStats& s = k.framework.lastStats;
    EXPECT_EQ(std::tie(s.huntPlayer, s.shootingRange, s.runSpeed, s.attackRange, s.hitPoints),
              std::make_tuple(true, 3.0f, 4.0f, 10.0f, 20.0f));

    k.lm().EnemyDead();
    k.advance(3 - MissionKit::kStep);
    EXPECT_EQ(spawned.childCount(), 1);
    k.frames(1);
    EXPECT_EQ(spawned.childCount(), 2);

    // Two more would pass the cap of 3: only one comes.
    k.lm().enemiesKilled = 0;  // keep the kill target out of this
    // The counter stood at 2, so without the reset these two deaths would pass the kill target and
    // start the slow motion.
    k.lm().EnemyDead();
    k.lm().EnemyDead();
    k.advance(3);
    EXPECT_EQ(spawned.childCount(), 3);
    EXPECT_EQ(k.lm().noOfEnemiesIns, 3);
    // Asking directly at the cap is refused too, so the limit holds inside the spawning call
    // itself and not just where the delay is set up.
    k.lm().EnemiesIntantiateBombLevel();
    EXPECT_EQ(spawned.childCount(), 3);
    EXPECT_EQ(k.framework.armed.size(), 3u);

    // Every spawn stands on one of the five points of child 3.
    for (engine::SceneObject* e : spawned.children()) {
        bool onPoint = false;
        for (engine::SceneObject* p : k.at("Missions/Mission 15/Spawn Points").children())
            onPoint = onPoint || e->position() == p->position();
        EXPECT_TRUE(onPoint) << e->path();
    }
}

}  // namespace
