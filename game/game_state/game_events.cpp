/*
 * Builds event names and sends them through the analytics client, looked up in the world's
 * services on each call. The mission and reward helpers differ only in the names they hand to two
 * shared senders, one of which also joins a group. Nothing is kept between calls.
 */
#include "game/game_state/game_events.hpp"

#include <string>

#include "engine/world.hpp"
#include "platform/analytics.hpp"

namespace game::analytics {

namespace {

platform::AnalyticsClient* client(engine::World& world) { return world.services().find<platform::AnalyticsClient>(); }

// Group event, event with the mission number as its parameter, bare event.
void triple(engine::World& world, const std::string& groupAndBare, std::string_view name, std::string_view parameter,
            int n) {
    auto* c = client(world);
    if (!c) return;
    c->joinGroup(groupAndBare);
    // With mission 3 starting, this logs "Level" with "Start" = "3"; the group and the bare event
    // are both "Level3Start".
    c->logEvent(name, parameter, std::to_string(n));
    c->logEvent(groupAndBare);
}

// Event with the mission number as its parameter, then the bare event.
void pair(engine::World& world, std::string_view name, int n) {
    auto* c = client(world);
    if (!c) return;
    // The name doubles as the parameter's name: for n = 2, "Rewarded500Coins" carries
    // "Rewarded500Coins" = "2", then "Rewarded500Coins2" follows.
    c->logEvent(name, name, std::to_string(n));
    c->logEvent(std::string(name) + std::to_string(n));
}

std::string level(int n, std::string_view what) { return "Level" + std::to_string(n) + std::string(what); }

}  // namespace

void screenShown(engine::World& world, std::string_view screen) {
    auto* c = client(world);
    if (!c) return;
    c->joinGroup(screen);
    c->logEvent(screen);
}

void missionStarted(engine::World& world, int n) { triple(world, level(n, "Start"), "Level", "Start", n); }
void missionSucceeded(engine::World& world, int n) { triple(world, level(n, "Success"), "Level", "Success", n); }
void missionFailed(engine::World& world, int n) { triple(world, level(n, "Fail"), "Level", "Fail", n); }

// GameManager's kRewards table points to this and the next two helpers, so all three must keep the
// same signature.
void healthRefilled(engine::World& world, int n) {
    const std::string name = "RefillEnergyLevel";
    triple(world, name + std::to_string(n), name, name, n);
}

void coinsRewarded(engine::World& world, int n) { pair(world, "Rewarded500Coins", n); }
void rewardDoubled(engine::World& world, int n) { pair(world, "VideoForDoubleReward", n); }

void gameExited(engine::World& world, int n) {
    triple(world, "GameExit" + std::to_string(n), "GameExit", "GameExit", n);
}

}  // namespace game::analytics
