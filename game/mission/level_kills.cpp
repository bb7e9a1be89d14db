/*
 * Counts kills, raises the alarm and spawns enemies for the running mission. EnemyDead drives most
 * of it: it updates the counter, starts the slow-motion finish when the kill target is met, and
 * keeps the bomb mission's spawner going. That spawner is a chain: StartEnemyInsBombLvl raises
 * bombFlag and places the first enemy, and later deaths schedule the next until the mission's
 * quota is used up. EnemiesInstantiate instead places a whole group at the lift in one call.
 */
#include <string>

#include "engine/world.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/mission/level_fields.hpp"
#include "game/mission/level_manager.hpp"
#include "game/mission/mission_framework.hpp"

namespace game {

using mission_detail::childOf;
using mission_detail::entry;
using mission_detail::need;
using mission_detail::needAt;

namespace {

MissionFramework& framework(engine::World& w) {
    if (MissionFramework* f = MissionFramework::of(w)) return *f;
    throw mission_detail::MissingField("LevelManager: no shooter framework in this world");
}

}  // namespace

void LevelManager::EnemyDead() {
    ++enemiesKilled;
    need(enemiesKilledText, "enemiesKilledText").text = std::to_string(enemiesKilled);
    // Each death while the bomb spawner runs brings one replacement (the cap is checked then).
    if (missionIndex() == 15 && bombFlag) callLater("EnemiesIntantiateBombLevel", 3);
    // A mission with a goal of its own is won by that goal, never by a count of bodies.
    if (goalOf(currentLevel).empty() && enemiesKilled == entry(enemiesPerLevel, currentLevel, "enemiesPerLevel"))
        startRoutine(levelCompleteAfterSlowmo());
}

engine::Routine LevelManager::levelCompleteAfterSlowmo() {
    co_await engine::nextFrame();
    setTimeScale(0.01f);
    co_await engine::seconds(2);
    setTimeScale(1);
    co_await engine::seconds(1);
    // A failure during the waits still counts: LevelComplete sees levelFailFlag and returns
    // without paying. Index 0 skips the branch that ends the enemies and the siren.
    LevelComplete(0);
}

void LevelManager::Detected() {
    if (detectedFlag) return;
    const int found = framework(world()).huntPlayerWithAllEnemies();
    world().log().error("all enemies " + std::to_string(found));
    // Set after the hunt order, so if no framework is found the throw leaves the alarm free to be
    // raised later.
    detectedFlag = true;
    auto& siren = need(aud, "aud");
    siren.clip = syrineSound;
    siren.loop = true;
    siren.Play();
}

// The lift's enemies keep the values their template gives them.
void LevelManager::spawnEnemy(engine::SceneObject& parent, engine::Vec3 position, engine::Quat rotation) {
    const std::string& kind = entry(enemyTemplates, world().random().range(0, 2), "enemyTemplates");
    world().instantiate(kind, &parent, position, rotation);
}

void LevelManager::EnemiesInstantiate() {
    const int m = missionIndex();
    const int n = entry(enemiesPerLevel, m, "enemiesPerLevel");
    engine::SceneObject& l = need(lift, "lift");
    for (int i = 0; i < n; ++i) {
        engine::SceneObject& parent = childOf(needAt(levels, m, "levels"), 2);
        // Enemy i stands at the lift's child i, so the lift needs at least n children; all of them
        // take the rotation of child 0.
        spawnEnemy(parent, childOf(l, i).position(), childOf(l, 0).localRotation());
    }
}

void LevelManager::StartEnemyInsBombLvl() {
    // A second trigger would otherwise start another chain of spawns beside the first.
    if (bombFlag) return;
    bombFlag = true;
    EnemiesIntantiateBombLevel();
}

void LevelManager::EnemiesIntantiateBombLevel() {
    const int m = missionIndex();
    // noOfEnemiesIns counts spawns, not survivors: with a quota of 10, the eleventh call returns
    // even if everyone is dead.
    if (noOfEnemiesIns >= entry(enemiesPerLevel, m, "enemiesPerLevel")) return;
    engine::SceneObject& root = needAt(levels, m, "levels");
    engine::SceneObject& points = childOf(root, 3);
    // Template first, then the two spawn-point draws, each independent.
    const std::string& kind = entry(enemyTemplates, world().random().range(0, 2), "enemyTemplates");
    const engine::Vec3 position = childOf(points, world().random().range(0, 5)).position();
    // Drawn apart from the position, so an enemy may stand at one point and face the way another
    // point does.
    const engine::Quat rotation = childOf(points, world().random().range(0, 5)).localRotation();
    engine::SceneObject& enemy = world().instantiate(kind, &childOf(root, 2), position, rotation);
    framework(world()).armSpawnedEnemy(enemy, SpawnedEnemyStats{});
    ++noOfEnemiesIns;
}

}  // namespace game
