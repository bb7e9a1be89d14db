/*
 * Plays missions through MissionKit and checks what a mission's start leaves behind: panels,
 * controls, objectives, lift, log lines, events and the gun handed to the player. Tests that need
 * saved progress write it to the kit's store before play, because the start reads it. The usual
 * path is play, a wait until the mission panel comes up and freezes the game at scale 0, then
 * MissionStart, which sets the scale back to 1. Several delays are checked one frame before they
 * are due and again on the frame itself.
 */
#include <cmath>
#include <optional>

#include "engine/anim/animator.hpp"
#include "game/game_state/saved_keys.hpp"
#include "tests/game/mission/mission_kit.hpp"

namespace {

using missiontest::MissionKit;

const char* const kTutorials[] = {"FTU 1", "FTU 2", "Mine FTU", "Laser FTU"};
const char* const kPhases[] = {"Phase 1", "Phase 2", "Phase 5", "Phase 6"};

// The frame loop shows a delayed panel on the first frame at or past its delay.
double onStep(double seconds) { return std::ceil(seconds / MissionKit::kStep - 1e-9) * MissionKit::kStep; }

bool liftBool(MissionKit& k, const char* name) { return k.at("Lift").get<engine::anim::Animator>()->getBool(name); }

// One row of the start table. Missions are counted from 0, while the start event takes mission +
// 1, so row 0 expects the event of mission 1.
struct StartCase {
    int mission;
    const char* tutorial;  // nullptr: none
    double delay;
    bool stealth;
    std::vector<int> objectives;
    // Only 3 and 4 are told apart below: 3 stands for the root's Spawn Points, 4 for its Extra.
    // With -1 both must be off.
    int rootChild;      // switched on, -1 none
    const char* phase;  // log line, nullptr none
    const char* liftAtOnce;
    // Whether gun 1 has been handed over once the game has run 3 s past MissionStart. Missions 0
    // and 17 expect nothing in hand even though the gun is owned.
    bool gunAt3s;
};

TEST(MissionStart, TableOnAFreshInstallation) {
    const StartCase cases[] = {
        {0, "FTU 1", 16, true, {1}, -1, "Phase 1", nullptr, false},
        {1, nullptr, 2, false, {1}, -1, "Phase 1", nullptr, true},
        {3, "Mine FTU", 10, false, {1}, -1, "Phase 1", nullptr, true},
        {5, nullptr, 18, false, {0, 1}, 4, nullptr, nullptr, true},
        {10, "Laser FTU", 10, false, {0}, -1, "Phase 2", nullptr, true},
        {11, nullptr, 9.6, false, {0, 1}, 3, nullptr, "Down", true},
        {12, nullptr, 2, false, {0, 1}, -1, nullptr, "Down", true},
        {15, nullptr, 18, false, {0, 1}, 4, nullptr, "Up", true},
        {16, nullptr, 2, false, {1, 2, 3}, -1, "Phase 5", nullptr, true},
        {17, nullptr, 2, true, {2, 3}, -1, "Phase 6", nullptr, false},
        {20, nullptr, 2, false, {}, -1, nullptr, nullptr, true},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission));
        // A new kit for each row keeps the installation fresh: a tutorial seen in one row would
        // otherwise count as shown in the next.
        MissionKit k;
        k.store.setInt(game::keys::gunUnlocked(1), 2);  // earned by progress, as the gun played with
        k.play(c.mission, 1);
        const std::string root = "Missions/Mission " + std::to_string(c.mission);

        EXPECT_FALSE(k.loadingShown());
        EXPECT_EQ(k.lm().currentLevel, c.mission);
        EXPECT_TRUE(k.shown(root));
        EXPECT_EQ(k.text("Panels/Mission Panel/Frame/Statement"), "statement " + std::to_string(c.mission));
        EXPECT_EQ(k.at("Player").position(), k.at(root + "/Start").position());
        EXPECT_NEAR(k.at("Player").eulerAngles().y, 90, 1e-3);
        EXPECT_EQ(k.text("HUD/Total"), c.mission == 0 ? "0" : std::to_string(k.lm().enemiesPerLevel[c.mission]));
        // Checks the absent panels as well as the expected one, so a second tutorial opening
        // beside the right one fails too.
        for (const char* panel : kTutorials)
            EXPECT_EQ(k.shown(std::string("Panels/") + panel), c.tutorial && std::string(c.tutorial) == panel) << panel;
        EXPECT_EQ(k.shown("Controls/Stealth A") && k.shown("Controls/Stealth B"), c.stealth);
        // Not the mirror of the line above: a stealth mission must show neither of the other
        // controls, while the rest need at least one of them.
        EXPECT_EQ(k.shown("Controls/Other A") || k.shown("Controls/Other B"), !c.stealth);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(k.shown("Objectives/Objective " + std::to_string(i)),
                      std::find(c.objectives.begin(), c.objectives.end(), i) != c.objectives.end())
                << "objective " << i;
        EXPECT_EQ(k.shown(root + "/Spawn Points"), c.rootChild == 3);
        EXPECT_EQ(k.shown(root + "/Extra"), c.rootChild == 4);
        // The comparison turns to 1 or 0, so the expected phase must be logged exactly once and
        // the others not at all.
        for (const char* phase : kPhases) EXPECT_EQ(k.count(phase), c.phase && std::string(c.phase) == phase) << phase;
        for (const char* b : {"Down", "Up"})
            EXPECT_EQ(liftBool(k, b), c.liftAtOnce && std::string(c.liftAtOnce) == b) << b;
        EXPECT_EQ(k.startEvents, missiontest::missionEvents("Start", c.mission + 1));
        EXPECT_EQ(k.countdown().timeLeft, 60 - MissionKit::kStep);  // the first frame counted once

        // onStep rounds the delay up to a whole frame. Its 1e-9 keeps a delay that is already a
        // whole number of steps from gaining one more through division error.
        EXPECT_DOUBLE_EQ(k.untilMissionPanel(), onStep(c.delay));
        EXPECT_EQ(k.scale(), 0);
        EXPECT_EQ(k.count("InMissionActive"), 1);
        k.lm().MissionStart();
        EXPECT_EQ(k.scale(), 1);
        EXPECT_FALSE(k.shown("Panels/Mission Panel"));
        k.advance(3);
        // A gun's slot is 20 plus its number, so gun 1 arrives as 21.
        EXPECT_EQ(k.framework.handedOver, c.gunAt3s ? std::vector<int>{21} : std::vector<int>{});
    }
}

TEST(MissionStart, GunArrivesThreeSecondsAfterTheStartEvenBehindATutorial) {
    MissionKit k;
    k.store.setInt(game::keys::gunUnlocked(2), 2);
    k.play(3, 2);  // mine tutorial: the mission panel waits 10 s, the gun does not
    // Stops one frame short of 3 s, so that the single frame that follows pins the hand-over to
    // its exact frame.
    k.advance(3 - MissionKit::kStep);
    EXPECT_TRUE(k.framework.handedOver.empty());
    k.frames(1);
    EXPECT_EQ(k.framework.handedOver, std::vector<int>{22});
}

TEST(MissionStart, LiftOfMissionFiveGoesDownAfterFourPointNineFiveSeconds) {
    MissionKit k;
    k.play(5);
    k.advance(5 - MissionKit::kStep);  // 4.95 s falls in the frame ending at 5 s
    EXPECT_FALSE(liftBool(k, "LiftUpToDown"));
    k.frames(1);
    EXPECT_TRUE(liftBool(k, "LiftUpToDown"));
}

// One kit serves the whole list, so the store carries over from play to play and the order of the
// rows matters. Mission 1 shows nothing at stage 0, mission 0 raises the stage to 1, and only then
// does mission 1 show FTU 2 and raise it to 2.
TEST(MissionStart, TutorialsShowOncePerInstallationInTheirOrder) {
    struct Play {
        int mission;
        const char* tutorial;
        double delay;
        int ftuAfter;
    };
    const Play plays[] = {
        {1, nullptr, 2, 0},  // stage 0: the second mission's tutorial is not due yet
        {0, "FTU 1", 16, 1},    {0, nullptr, 2, 1}, {1, "FTU 2", 11.15, 2},   {1, nullptr, 2, 2},
        {3, "Mine FTU", 10, 2}, {3, nullptr, 2, 2}, {10, "Laser FTU", 10, 2}, {10, nullptr, 2, 2},
    };
    MissionKit k;
    int n = 0;
    for (const Play& p : plays) {
        SCOPED_TRACE("play " + std::to_string(++n) + ", mission " + std::to_string(p.mission));
        k.play(p.mission);
        for (const char* panel : kTutorials)
            EXPECT_EQ(k.shown(std::string("Panels/") + panel), p.tutorial && std::string(p.tutorial) == panel) << panel;
        EXPECT_EQ(k.gm().GetttingFTU(), p.ftuAfter);
        EXPECT_DOUBLE_EQ(k.untilMissionPanel(), onStep(p.delay));
    }
    // The mine and laser tutorials keep keys of their own, with 2 once shown, which is why the
    // stage stays at 2 through their plays.
    EXPECT_EQ(k.store.getInt(game::keys::MineFTU, 1), 2);
    EXPECT_EQ(k.store.getInt(game::keys::LaserFTU, 1), 2);
}

TEST(MissionStart, StartingWhileATutorialIsOpenLeavesItUp) {
    MissionKit k;
    k.play(0);
    k.untilMissionPanel();
    k.lm().MissionStart();
    EXPECT_EQ(k.scale(), 1);
    EXPECT_TRUE(k.shown("Panels/FTU 1"));
    k.lm().InActiveOnj(&k.at("Panels/FTU 1"));
    EXPECT_FALSE(k.shown("Panels/FTU 1"));
}

TEST(MissionStart, SuggestionPanelByGunNumber) {
    struct Case {
        int mission, gun;
        // The number of the advice expected, or empty when no panel may open. It also indexes the
        // three arrays below, whose entry 0 is a filler because advice starts at 1.
        std::optional<int> text;
        bool owned = false;  // the suggested gun is the player's already
    };
    const Case cases[] = {
        {3, 0, {}}, {4, 0, 1},   {4, 1, {}}, {9, 0, 1, true},  {10, 2, 2},  {14, 3, {}}, {15, 3, 3},
        {16, 3, 3}, {17, 0, {}}, {18, 3, 3}, {19, 3, 3, true}, {19, 4, {}}, {20, 0, {}},
    };
    // What the panel shows of advice N's gun (gun N): picture, name, how it is had.
    const char* pictures[] = {"", "shotgun", "mp5", "akm"};
    const char* names[] = {"", "Bruster", "Mp5", "AKM-47"};
    const char* hints[] = {"", "at level 4", "at level 8", "at level 12"};
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission) + ", gun " + std::to_string(c.gun));
        MissionKit k;
        // Marks the tutorials as seen, so that missions such as 3 and 10 start without one and
        // only the suggestion is under test.
        k.store.setInt(game::keys::FTU, 2);
        k.store.setInt(game::keys::MineFTU, 2);
        k.store.setInt(game::keys::LaserFTU, 2);
        if (c.owned) k.store.setInt("Gun" + std::to_string(*c.text) + "Unlocked", 2);
        k.play(c.mission, c.gun);
        k.untilMissionPanel();
        k.lm().MissionStart();
        // The suggestion is due 2 s after MissionStart, not after play. It must still be closed
        // one frame earlier.
        k.advance(2 - MissionKit::kStep);
        EXPECT_FALSE(k.shown("Panels/Upgrade Panel"));
        k.frames(1);
        EXPECT_EQ(k.shown("Panels/Upgrade Panel"), c.text.has_value());
        // An open suggestion freezes the game again, and closeUpgradeWeaponClicked below has to
        // release it.
        EXPECT_EQ(k.scale(), c.text ? 0 : 1);
        if (c.text) {
            EXPECT_EQ(k.text("Panels/Upgrade Panel/Text"), "advice " + std::to_string(*c.text));
            EXPECT_TRUE(k.shown("Panels/Upgrade Panel/Gun"));
            EXPECT_EQ(k.image("Panels/Upgrade Panel/Gun").picture(), pictures[*c.text]);
            EXPECT_EQ(k.text("Panels/Upgrade Panel/Name"), names[*c.text]);
            // Owning the gun does not hold the advice back; it only replaces the hint on how to
            // get it.
            EXPECT_EQ(k.text("Panels/Upgrade Panel/Terms"), c.owned ? "owned" : hints[*c.text]);
            k.lm().closeUpgradeWeaponClicked();
            EXPECT_EQ(k.scale(), 1);
            EXPECT_FALSE(k.shown("Panels/Upgrade Panel"));
        }
    }
}

TEST(MissionStart, TorchAndPickupHandOvers) {
    MissionKit k;
    k.store.setInt(game::keys::gunUnlocked(3), 2);
    k.play(17, 3);
    k.lm().TourchOn();
    k.lm().StartingGun3();
    k.lm().StartingGun1();  // mission 17 keeps its hands free at the start
    // The torch comes as 14 and gun 3 as 23, in the order asked for. StartingGun1 adds no third
    // entry.
    EXPECT_EQ(k.framework.handedOver, (std::vector<int>{14, 23}));
}

TEST(MissionStart, OnlyAnOwnedGunIsHandedOver) {
    // The gun shown last on the weapon screen, owned or not, is the selected one; the
    // starting cut scene brings the player in without the screen's Select.
    struct Case {
        int gun;
        int stored;  // under its owned key; 0: nothing stored
        int slot;
    };
    // Gun 3 with 2 under its key arrives in slot 23. The rows with 0, 1 or 3 stored fall back to
    // slot 20, the slot of gun 0.
    for (const Case c : {Case{0, 0, 20}, Case{3, 2, 23}, Case{3, 0, 20}, Case{5, 1, 20}, Case{9, 3, 20}}) {
        SCOPED_TRACE(c.gun);
        MissionKit k;
        if (c.stored) k.store.setInt(game::keys::gunUnlocked(c.gun), c.stored);
        k.play(9, c.gun);
        k.lm().StartingGun3();
        EXPECT_EQ(k.framework.handedOver, std::vector<int>{c.slot});
        EXPECT_EQ(k.gm().gunNumber, c.gun) << "the weapon screen still shows it next time";
    }
}

TEST(MissionStart, InstanceIsWeakAndTheRateButtonFollowsTheStore) {
    MissionKit k;
    k.play(2);
    EXPECT_TRUE(k.at("Panels/Complete Panel/Rate Button").get<engine::ui::Button>()->interactable());
    EXPECT_EQ(k.text("HUD/Coins"), "1000");
    k.store.setInt(game::keys::RateUsForCoins, 2);
    k.store.setFloat(game::keys::Money, 4500.5f);
    // The button and the coin label are read from the store when a mission starts, so the two new
    // values need a second play to show.
    k.play(2);
    EXPECT_FALSE(k.at("Panels/Complete Panel/Rate Button").get<engine::ui::Button>()->interactable());
    EXPECT_EQ(k.text("HUD/Coins"), "4500.5");
    EXPECT_NE(game::LevelManager::Instance(), nullptr);
    fps::MissionHooks* hooks = fps::missionHooks(k.world);
    EXPECT_EQ(hooks, static_cast<fps::MissionHooks*>(&k.lm()));
    EXPECT_EQ(hooks->refillOffer(), &k.at("Panels/Rewarded PopUp"));
    k.world.destroy(k.at("Mission"));
    // Both lookups must give null once the mission object is gone, rather than a pointer to a
    // destroyed manager.
    k.frames(1);
    EXPECT_EQ(game::LevelManager::Instance(), nullptr);
    EXPECT_EQ(fps::missionHooks(k.world), nullptr);
}

}  // namespace
