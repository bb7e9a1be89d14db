/*
 * Describes the level controller to the engine and runs a mission from its first frame until the
 * player holds a weapon. Creation installs the mission hooks and the shooter port, then the first
 * frame calls LevelStart, which switches on the level, places the player and schedules the later
 * steps by name. MissionActive shows the statement panel and freezes time, MissionStart releases
 * it, and from mission 4 on a weapon suggestion may freeze it once more. The steps share the
 * mission number held by the GameManager, the time scale and flags in the settings store, and
 * weapons pass through the MissionFramework port.
 */
#include <string>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/describe.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_events.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/game_state/saved_keys.hpp"
#include "game/mission/fps_mission_framework.hpp"
#include "game/mission/level_fields.hpp"
#include "game/mission/level_manager.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/mission/objective_markers.hpp"
#include "game/mission/mission_framework.hpp"
#include "platform/settings_store.hpp"

namespace game {

using mission_detail::childOf;
using mission_detail::entry;
using mission_detail::need;
using mission_detail::needAt;

ENGINE_DEFINE_KIND(LevelManager)

void LevelManager::describe(engine::TypeBuilder<LevelManager>& t) {
    // The strings are the names scene data uses for these members, so they have to keep their
    // spelling, odd or not, even if a C++ member is renamed. The same spelling is repeated in the
    // required list below.
    t.field("playerWeapons", &LevelManager::playerWeapons)
        .field("player", &LevelManager::player)
        .field("enemiesKilledText", &LevelManager::enemiesKilledText)
        .field("totalEnemiesText", &LevelManager::totalEnemiesText)
        .field("currencyTextGamePlay", &LevelManager::currencyTextGamePlay)
        .field("missionRewardText", &LevelManager::missionRewardText)
        .field("doubleRewardText", &LevelManager::doubleRewardText)
        .field("upgradeWeaponText", &LevelManager::upgradeWeaponText)
        .field("suggestWeaponTextLS", &LevelManager::suggestWeaponTextLS)
        .field("newWeaponUnlockText", &LevelManager::newWeaponUnlockText)
        .field("shotGunSprite", &LevelManager::shotGunSprite)
        .field("akmSprite", &LevelManager::akmSprite)
        .field("mp5Sprite", &LevelManager::mp5Sprite)
        .field("upgradeWeaponTextStrings", &LevelManager::upgradeWeaponTextStrings)
        .field("countdown", &LevelManager::countdown)
        .field("levelComplePannel", &LevelManager::levelComplePannel)
        .field("pausePannel", &LevelManager::pausePannel)
        .field("levelFailPannel", &LevelManager::levelFailPannel)
        .field("missionPannel", &LevelManager::missionPannel)
        .field("rewardedPannel", &LevelManager::rewardedPannel)
        .field("handObj", &LevelManager::handObj)
        .field("rewardedPopUp", &LevelManager::rewardedPopUp)
        .field("ftuPannel1", &LevelManager::ftuPannel1)
        .field("ftuPannel2", &LevelManager::ftuPannel2)
        .field("mineFTU_Pannel", &LevelManager::mineFTU_Pannel)
        .field("laserFTU_Pannel", &LevelManager::laserFTU_Pannel)
        .field("enemyFTU_Panel", &LevelManager::enemyFTU_Panel)
        .field("healthFTU_Panel", &LevelManager::healthFTU_Panel)
        .field("upgradeGunButtonLF", &LevelManager::upgradeGunButtonLF)
        .field("upgradeWeaponPanel", &LevelManager::upgradeWeaponPanel)
        .field("doubleRewardButton", &LevelManager::doubleRewardButton)
        .field("congratsDialouge", &LevelManager::congratsDialouge)
        .field("newGunUnlockDialouge", &LevelManager::newGunUnlockDialouge)
        .field("rateUsButtonLevelComplete", &LevelManager::rateUsButtonLevelComplete)
        .field("soundImage", &LevelManager::soundImage)
        .field("levelFailGunImage", &LevelManager::levelFailGunImage)
        .field("gunNames", &LevelManager::gunNames)
        .field("unlockHints", &LevelManager::unlockHints)
        .field("ownedGunTerms", &LevelManager::ownedGunTerms)
        .field("suggestWeaponImage", &LevelManager::suggestWeaponImage)
        .field("suggestWeaponName", &LevelManager::suggestWeaponName)
        .field("suggestWeaponTerms", &LevelManager::suggestWeaponTerms)
        .field("newGunUnlockImage", &LevelManager::newGunUnlockImage)
        .field("newGunUnlockName", &LevelManager::newGunUnlockName)
        .field("soundOn", &LevelManager::soundOn)
        .field("soundOff", &LevelManager::soundOff)
        .field("aud", &LevelManager::aud)
        .field("syrineSound", &LevelManager::syrineSound)
        .field("totalTime", &LevelManager::totalTime)
        .field("lift", &LevelManager::lift)
        .field("levelStleathButtonsObj", &LevelManager::levelStleathButtonsObj)
        .field("levelOtherButtonsObj", &LevelManager::levelOtherButtonsObj)
        .field("levelCompleteStars", &LevelManager::levelCompleteStars)
        .field("enemyTemplates", &LevelManager::enemyTemplates)
        .field("missionObjs", &LevelManager::missionObjs)
        .field("levels", &LevelManager::levels)
        .field("missionStatements", &LevelManager::missionStatements)
        .field("enemiesPerLevel", &LevelManager::enemiesPerLevel)
        .field("missionGoals", &LevelManager::missionGoals)
        .field("killCounter", &LevelManager::killCounter)
        .field("goalText", &LevelManager::goalText)
        .field("currentLevel", &LevelManager::currentLevel)
        .field("levelcompleteFlag", &LevelManager::levelcompleteFlag)
        .field("enemiesKilled", &LevelManager::enemiesKilled)
        .field("noOfEnemiesIns", &LevelManager::noOfEnemiesIns)
        .field("detectedFlag", &LevelManager::detectedFlag)
        .field("bombFlag", &LevelManager::bombFlag)
        .field("levelFailFlag", &LevelManager::levelFailFlag)
        // What the controller reaches without asking: a scene that leaves one out is refused
        // when it loads. The lift is needed only by the lift missions, the goal fields by the
        // goal missions, so they stay optional.
        .required({"playerWeapons",
                   "player",
                   "enemiesKilledText",
                   "totalEnemiesText",
                   "currencyTextGamePlay",
                   "missionRewardText",
                   "doubleRewardText",
                   "upgradeWeaponText",
                   "suggestWeaponTextLS",
                   "newWeaponUnlockText",
                   "upgradeWeaponTextStrings",
                   "countdown",
                   "levelComplePannel",
                   "pausePannel",
                   "levelFailPannel",
                   "missionPannel",
                   "rewardedPannel",
                   "handObj",
                   "ftuPannel1",
                   "ftuPannel2",
                   "mineFTU_Pannel",
                   "laserFTU_Pannel",
                   "upgradeGunButtonLF",
                   "upgradeWeaponPanel",
                   "doubleRewardButton",
                   "congratsDialouge",
                   "newGunUnlockDialouge",
                   "rateUsButtonLevelComplete",
                   "soundImage",
                   "levelFailGunImage",
                   "aud",
                   "levelCompleteStars",
                   "missionObjs",
                   "levels",
                   "missionStatements",
                   "enemiesPerLevel"})
        // Start
        .operation("LevelStart", &LevelManager::LevelStart)
        .operation("MissionActive", &LevelManager::MissionActive)
        .operation("MissionStart", &LevelManager::MissionStart)
        .operation("suggestWeapon", &LevelManager::suggestWeapon)
        .operation("closeUpgradeWeaponClicked", &LevelManager::closeUpgradeWeaponClicked)
        .operation("StartingGun", &LevelManager::StartingGun)
        .operation("StartingGun1", &LevelManager::StartingGun1)
        .operation("StartingGun3", &LevelManager::StartingGun3)
        .operation("TourchOn", &LevelManager::TourchOn)
        .operation("InActiveOnj", &LevelManager::InActiveOnj)
        .operation("ActiveGrabingHand", &LevelManager::ActiveGrabingHand)
        .operation("InActiveGrabingHand", &LevelManager::InActiveGrabingHand)
        // Kills and detection
        .operation("EnemyDead", &LevelManager::EnemyDead)
        .operation("Detected", &LevelManager::Detected)
        .operation("EnemiesInstantiate", &LevelManager::EnemiesInstantiate)
        .operation("StartEnemyInsBombLvl", &LevelManager::StartEnemyInsBombLvl)
        .operation("EnemiesIntantiateBombLevel", &LevelManager::EnemiesIntantiateBombLevel)
        // Completion and rewards
        .operation("LevelComplete", &LevelManager::LevelComplete)
        .operation("RatingSystem", &LevelManager::RatingSystem)
        .operation("ActiveStarts", &LevelManager::ActiveStarts)
        .operation("ActiveLevelCompletePannel", &LevelManager::ActiveLevelCompletePannel)
        .operation("videoAdToDoubleReward", &LevelManager::videoAdToDoubleReward)
        .operation("watchVideoToDoubleReward", &LevelManager::watchVideoToDoubleReward)
        .operation("RateUs", &LevelManager::RateUs)
        .operation("updateCoinsText", &LevelManager::updateCoinsText)
        .operation("collectButtonClicked", &LevelManager::collectButtonClicked)
        .operation("closeOfNewGunUnlockedButtonClicked", &LevelManager::closeOfNewGunUnlockedButtonClicked)
        // Failure, pause and navigation
        .operation("LevelFail", &LevelManager::LevelFail)
        .operation("ActiveLevelFailPannel", &LevelManager::ActiveLevelFailPannel)
        .operation("Pause", &LevelManager::Pause)
        .operation("Resume", &LevelManager::Resume)
        .operation("Sound", &LevelManager::Sound)
        .operation("CheckSoundStatus", &LevelManager::CheckSoundStatus)
        .operation("ShowAdd", &LevelManager::ShowAdd)
        .operation("Restart", &LevelManager::Restart)
        .operation("Next", &LevelManager::Next)
        .operation("Continue", &LevelManager::Continue)
        .operation("Home", &LevelManager::Home)
        .operation("buyUpgradedWeaponButtonClicked", &LevelManager::buyUpgradedWeaponButtonClicked)
        .operation("RewardedRefill", &LevelManager::RewardedRefill)
        .operation("AddToRefillYes", &LevelManager::AddToRefillYes)
        .operation("AddToRefill", &LevelManager::AddToRefill)
        .operation("onRewardedVideoCompleted", &LevelManager::onRewardedVideoCompleted);
    // The two timed routines, startable by name from controls and animation events.
    t.info().addOperation(
        {"levelCompleteAfterSlowmo", engine::Arg::Kind::None, [](engine::Component& c, const engine::Arg&) {
             // These two are coroutines, so calling one only yields a Routine; it has to go
             // through startRoutine on the same object to run. That is why they are wrapped in a
             // lambda instead of being listed as plain operations. The cast relies on the
             // operation being invoked on a LevelManager, the type it is registered for.
             auto& lm = static_cast<LevelManager&>(c);
             lm.startRoutine(lm.levelCompleteAfterSlowmo());
         }});
    t.info().addOperation(
        {"delayForCoinsUpdate", engine::Arg::Kind::None, [](engine::Component& c, const engine::Arg&) {
             auto& lm = static_cast<LevelManager&>(c);
             lm.startRoutine(lm.delayForCoinsUpdate());
         }});
}

// Registers the component kinds of the mission scenes in one place. A further mission component
// needs its own line here.
void registerMissionKinds(engine::TypeRegistry& types) {
    types.of<LevelManager>();
    types.of<Countdown>();
    types.of<MissionHud>();
    types.of<ObjectiveMarkers>();
}

namespace {

// Turns a missing GameManager into a named error at the point of use, so callers can chain on the
// result without a null check. The instance is looked up on each call and not kept.
GameManager& gm() {
    if (GameManager* g = GameManager::Instance()) return *g;
    throw mission_detail::MissingField("LevelManager: no GameManager is running");
}

platform::SettingsStore& store(engine::World& w) { return w.services().get<platform::SettingsStore>(); }

}  // namespace

// Zero-based, and read afresh from the GameManager on each call. The currentLevel field is a copy
// that LevelStart takes, so a later change of levelNo shows here but not there.
int LevelManager::missionIndex() const { return gm().levelNo; }

// --- Creation, activation, first frame --------------------------------------------------

void LevelManager::onCreate() {
    // While instance_ is set, a further LevelManager leaves the hooks and the framework alone, but
    // it still runs the rest of this method: the button it may disable belongs to instance_, while
    // the money text is its own.
    if (!instance_) {
        instance_ = this;
        fps::setMissionHooks(*this);
        // The shooter framework serves the mission unless the world was given another port.
        if (!MissionFramework::of(world())) FpsMissionFramework::install(world());
    }
    if (store(world()).getInt(keys::RateUsForCoins, 1) == keys::kYes)
        need(instance_->rateUsButtonLevelComplete, "rateUsButtonLevelComplete").setInteractable(false);
    need(currencyTextGamePlay, "currencyTextGamePlay").setNumber(gm().Money());
}

void LevelManager::onDestroy() { fps::clearMissionHooks(*this); }

void LevelManager::onActivate() { gm().LoadInterstitialAdd(); }

// LevelStart runs here and not in onCreate, so the hooks and the framework are in place before any
// step of the mission is scheduled.
void LevelManager::onFirstFrame() {
    gm().HideBanner();
    LevelStart();
}

// --- The start sequence -----------------------------------------------------------------

void LevelManager::LevelStart() {
    gm().InActiveLoading();

    currentLevel = missionIndex();
    need(countdown, "countdown").timeLeft = totalTime;

    // The scene has to keep its child order, because children are found by position: child 0 of a
    // level root is the player's start point, child 4 is switched on for missions 5 and 15, and
    // child 3 for mission 11.
    engine::SceneObject& root = needAt(levels, missionIndex(), "levels");
    root.setActive(true);

    // The statement label sits on the first child of the panel's first child. It is filled in now,
    // while MissionActive shows the panel only after the delay chosen below. If the panel is
    // rearranged, the error names the path of the object that lacks the label.
    engine::SceneObject& statementHolder = childOf(childOf(need(missionPannel, "missionPannel"), 0), 0);
    auto* statement = statementHolder.get<engine::ui::Label>();
    if (!statement)
        throw mission_detail::MissingField("'" + statementHolder.path() + "' has no Label for the statement");
    statement->text = entry(missionStatements, missionIndex(), "missionStatements");

    engine::SceneObject& start = childOf(needAt(levels, missionIndex(), "levels"), 0);
    engine::SceneObject& playerObj = need(player, "player");
    playerObj.setPosition(start.position());
    playerObj.setRotation(start.rotation());

    // Written before the branches below on purpose, since mission 0 replaces this count with "0"
    // further down.
    need(totalEnemiesText, "totalEnemiesText").text =
        std::to_string(entry(enemiesPerLevel, currentLevel, "enemiesPerLevel"));
    // A mission with a goal text shows that text in place of the kill counter; an empty goal
    // leaves the counter as the scene has it. killCounter and goalText are not in the required
    // list, so a scene that omits them can still load and the lack only matters once a goal
    // mission starts.
    if (const std::string& goal = goalOf(missionIndex()); !goal.empty()) {
        need(killCounter, "killCounter").setActive(false);
        auto& text = need(goalText, "goalText");
        text.text = goal;
        text.object().setActive(true);
        if (engine::SceneObject* holder = text.object().parent()) holder->setActive(true);
    }

    gm().LoadRewardedAdd();

    // Tutorial panel and the delay before the mission panel: the first matching row wins.
    auto& s = store(world());
    const int m = missionIndex();
    const int stage = gm().GetttingFTU();
    double delay = 2;
    // Each tutorial flag is stored as soon as its panel is shown, not when the player closes it.
    // Replaying mission 3 therefore finds MineFTU set, matches no other row and keeps the default
    // delay of 2 seconds instead of 10. Missions 5, 11 and 15 have no panel here, only a longer
    // wait, and they get it on each start.
    if (stage == 0 && m == 0) {
        need(ftuPannel1, "ftuPannel1").setActive(true);
        s.setInt(keys::FTU, 1);
        delay = 16;
    } else if (stage == 1 && m == 1) {
        need(ftuPannel2, "ftuPannel2").setActive(true);
        s.setInt(keys::FTU, 2);
        delay = 11.15;
    } else if (m == 3 && s.getInt(keys::MineFTU, 1) != keys::kYes) {
        need(mineFTU_Pannel, "mineFTU_Pannel").setActive(true);
        s.setInt(keys::MineFTU, keys::kYes);
        delay = 10;
    } else if (m == 5 || m == 15) {
        delay = 18;
    } else if (m == 10 && s.getInt(keys::LaserFTU, 1) != keys::kYes) {
        need(laserFTU_Pannel, "laserFTU_Pannel").setActive(true);
        s.setInt(keys::LaserFTU, keys::kYes);
        delay = 10;
    } else if (m == 11) {
        delay = 9.6;
    }
    // callLater takes the name of an operation, not a function pointer. The names passed to it in
    // this code all appear among the operations registered in describe, and a rename has to change
    // both places.
    callLater("MissionActive", delay);

    // Missions 0 and 17 get the stealth buttons. They are also the two for which StartingGun and
    // StartingGun1 hand over no gun, so the three conditions should change together.
    const bool stealth = missionIndex() == 0 || missionIndex() == 17;
    // Only the chosen list is switched on; the other one is left as the scene has it, not switched
    // off. An empty list is simply skipped.
    for (int i = 0; i < static_cast<int>((stealth ? levelStleathButtonsObj : levelOtherButtonsObj).size()); ++i)
        needAt(stealth ? levelStleathButtonsObj : levelOtherButtonsObj, i,
               stealth ? "levelStleathButtonsObj" : "levelOtherButtonsObj")
            .setActive(true);

    auto objective = [this](int i) { needAt(missionObjs, i, "missionObjs").setActive(true); };
    auto rootChild = [this](int mission, int child) {
        childOf(needAt(levels, mission, "levels"), child).setActive(true);
    };
    // Each index from 0 to 19 falls into exactly one branch, and any other index activates no
    // objective. Mission 11, for example, switches on child 3 of its root and objectives 0 and 1,
    // sets the lift's "Down" flag, and asks for enemies after 6 seconds, ahead of its mission
    // panel at 9.6.
    const int mm = missionIndex();
    if (mm >= 0 && mm <= 4) {
        // The "Phase" messages are logged at error level but only mark which branch was taken;
        // they do not report a failure.
        world().log().error("Phase 1");
        objective(1);
        if (mm == 0) need(totalEnemiesText, "totalEnemiesText").text = "0";
    } else if (mm == 5) {
        rootChild(5, 4);
        objective(0);
        objective(1);
        // The lift starts well before the panel: it moves after 4.95 seconds, while mission 5
        // waits 18 seconds for MissionActive, which stops the clock.
        startRoutine(liftUpToDownAfter(4.95));
    } else if ((mm >= 6 && mm <= 10) || mm == 13 || mm == 14) {
        world().log().error("Phase 2");
        objective(0);
    } else if (mm == 11 || mm == 12) {
        if (mm == 11) rootChild(11, 3);
        objective(0);
        objective(1);
        setLiftBool("Down");
        callLater("EnemiesInstantiate", 6);
    } else if (mm == 15) {
        rootChild(15, 4);
        objective(0);
        objective(1);
        setLiftBool("Up");
    } else if (mm == 16) {
        world().log().error("Phase 5");
        objective(1);
        objective(2);
        objective(3);
    } else if (mm >= 17 && mm <= 19) {
        world().log().error("Phase 6");
        objective(2);
        objective(3);
    }

    // Both routes end in handOverGun, except that StartingGun does nothing in mission 0 and
    // StartingGun1 nothing in mission 17. Analytics counts missions from 1, so index 0 is reported
    // as mission 1.
    callLater(missionIndex() <= 14 ? "StartingGun" : "StartingGun1", 3);
    analytics::missionStarted(world(), missionIndex() + 1);
}

// The delay is a coroutine wait, so the caller returns at once and the lift is only looked up when
// the time is up. A missing lift or Animator is therefore reported then, not during LevelStart.
engine::Routine LevelManager::liftUpToDownAfter(double delay) {
    co_await engine::seconds(delay);
    setLiftBool("LiftUpToDown");
}

// The name has to match a bool parameter of the lift's Animator. The flag is only ever set to true
// here. The sound is optional: a world without an audio system still moves the lift.
void LevelManager::setLiftBool(const char* name) {
    engine::SceneObject& l = need(lift, "lift");
    auto* animator = l.get<engine::anim::Animator>();
    if (!animator) throw mission_detail::MissingField("LevelManager.lift '" + l.path() + "' has no Animator");
    animator->setBool(name, true);
    // The lift's motor, heard from the lift as it moves.
    if (auto* audio = engine::audio::AudioSystem::of(world())) audio->playOn(l, "lift", 0.8f);
}

// Stops game time while the statement is read. MissionStart is the counterpart that sets the scale
// back to 1 and hides the panel, so the control that closes the panel should call it rather than
// just hide the object.
void LevelManager::MissionActive() {
    need(missionPannel, "missionPannel").setActive(true);
    world().log().error("InMissionActive");
    setTimeScale(0);
}

void LevelManager::MissionStart() {
    setTimeScale(1);
    need(missionPannel, "missionPannel").setActive(false);
    // Missions 0 to 3 get no weapon advice. The time scale is already back at 1 when the call is
    // scheduled.
    if (missionIndex() > 3) callLater("suggestWeapon", 2);
}

// Picks the advice from the mission and the gun number held by the GameManager. Missions up to 9
// suggest gun 1 to a player on gun 0, missions 10 to 14 suggest gun 2, and 15, 16, 18 and 19
// suggest gun 3; a higher gun number returns early without touching the clock. In mission 12 with
// gun 1, index becomes 2, so text 2 and the mp5Sprite picture are shown.
void LevelManager::suggestWeapon() {
    const int m = missionIndex();
    const int gun = gm().gunNumber;
    int index = 0;
    if (m <= 9) {
        if (gun > 0) return;
        index = 1;
    } else if (m <= 14) {
        if (gun > 2) return;
        index = 2;
    } else {
        if (m >= 20 || m == 17 || gun > 3) return;
        index = 3;
    }
    need(upgradeWeaponPanel, "upgradeWeaponPanel").setActive(true);
    need(suggestWeaponTextLS, "suggestWeaponTextLS").text =
        entry(upgradeWeaponTextStrings, index, "upgradeWeaponTextStrings");
    // Advice 1 to 3 suggests gun 1 to 3: the same number.
    showOffer(index, suggestWeaponImage, suggestWeaponName, &suggestWeaponTerms);
    setTimeScale(0);
}

// Undoes the freeze from suggestWeapon; until this runs, the panel keeps the game stopped.
void LevelManager::closeUpgradeWeaponClicked() {
    setTimeScale(1);
    need(upgradeWeaponPanel, "upgradeWeaponPanel").setActive(false);
}

// Maps a gun number to its picture. Note the order: 2 is mp5Sprite and 3 is akmSprite, unlike the
// order of the fields in describe. The result is a reference, so the empty fallback has to be
// static to outlive the call.
const std::string& LevelManager::offerSprite(int gun) const {
    static const std::string none;
    switch (gun) {
        case 1:
            return shotGunSprite;
        case 2:
            return mp5Sprite;
        case 3:
            return akmSprite;
        default:
            return none;
    }
}

// Fills a dialog that offers a gun. Each part is optional: an unset image or name is skipped, and
// terms may be null for a dialog without that line.
void LevelManager::showOffer(int gun, engine::Ref<engine::ui::Image>& image, engine::Ref<engine::ui::Label>& name,
                             engine::Ref<engine::ui::Label>* terms) {
    // A dialog without a picture of what it offers shows none rather than an empty frame.
    if (engine::ui::Image* picture = image.get()) {
        const std::string& sprite = offerSprite(gun);
        picture->setPicture(sprite);
        if (!sprite.empty()) picture->setNativeSize();
        picture->object().setActive(!sprite.empty());
    }
    // A gun without an entry in the column gives an empty text instead of an error, so short lists
    // in a scene only leave the label blank.
    auto at = [gun](const std::vector<std::string>& column) {
        return gun >= 0 && static_cast<std::size_t>(gun) < column.size() ? column[static_cast<std::size_t>(gun)]
                                                                         : std::string();
    };
    if (engine::ui::Label* label = name.get()) label->text = at(gunNames);
    if (engine::ui::Label* label = terms ? terms->get() : nullptr) {
        // A gun the player owns shows the common owned text; otherwise the line is the unlock hint
        // for that gun.
        const bool owned =
            world().services().get<platform::SettingsStore>().getInt(keys::gunUnlocked(gun), 1) == keys::kYes;
        label->text = owned ? ownedGunTerms : at(unlockHints);
    }
}

// --- Weapons ----------------------------------------------------------------------------

void LevelManager::handOverSlot(int slot) {
    engine::SceneObject& weapons = need(playerWeapons, "playerWeapons");
    MissionFramework* framework = MissionFramework::of(world());
    if (!framework) throw mission_detail::MissingField("LevelManager: no shooter framework to hand weapons over");
    framework->handOverWeapon(weapons, slot);
}

void LevelManager::handOverGun() {
    // The weapon screen remembers the gun shown last, owned or not, and the starting cut
    // scene enters the mission without that screen's Select: a gun not bought stays in the shop.
    int gun = gm().gunNumber;
    if (gun != 0 && store(world()).getInt(keys::gunUnlocked(gun), 1) != keys::kYes) {
        world().log().info("LevelManager: gun " + std::to_string(gun) + " is not owned; handing over gun 0");
        gun = 0;
    }
    // Guns start at slot 20 of the weapon list: gun 2 goes to slot 22, and a gun that is not owned
    // falls back to gun 0 in slot 20. Gun 0 needs no ownership check.
    handOverSlot(gun + 20);
}

void LevelManager::StartingGun() {
    if (missionIndex() != 0) handOverGun();
}

void LevelManager::StartingGun1() {
    if (missionIndex() != 17) handOverGun();
}

// Hands the gun over whatever the mission, so missions 0 and 17, skipped by the two timed
// versions, can still get theirs through this operation.
void LevelManager::StartingGun3() { handOverGun(); }

void LevelManager::TourchOn() { handOverSlot(14); }

// The clock is restarted before the argument is checked, so a control wired without an object
// raises the error but does not leave the game frozen.
void LevelManager::InActiveOnj(engine::SceneObject* obj) {
    setTimeScale(1);
    if (!obj) throw mission_detail::MissingField("LevelManager.InActiveOnj was given no object");
    obj->setActive(false);
}

// An empty result means a mission without a goal text. An index beyond missionGoals, or a negative
// one, counts as such, so the list may be shorter than the number of missions. The static string
// keeps the returned reference valid.
const std::string& LevelManager::goalOf(int m) const {
    static const std::string kills;
    return m >= 0 && m < static_cast<int>(missionGoals.size()) ? missionGoals[static_cast<std::size_t>(m)] : kills;
}

void LevelManager::ActiveGrabingHand() { need(handObj, "handObj").setActive(true); }
void LevelManager::InActiveGrabingHand() { need(handObj, "handObj").setActive(false); }

// The scale belongs to the whole world, not to this component, and the last caller wins, as no
// count of open panels is kept. MissionHud also reads it: at 0 it hides the crosshair and the
// awareness mark.
void LevelManager::setTimeScale(float scale) { world().time().setScale(scale); }

}  // namespace game
