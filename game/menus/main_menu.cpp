/*
 * Runs the main menu: onCreate restores the one-time buttons from the settings store and fills in
 * the shared widgets, and the first frame starts a routine for the delayed banner and video. After
 * that the registered operations do the work, mostly by handing a scene change, an ad or a coin
 * balance to GameManager. The one-time buttons form a loop through the store: a click writes a
 * key, and the next onCreate reads it back. Coins go through GameManager first and reach the label
 * only when updateCoinsText is called afterwards.
 */
#include "game/menus/main_menu.hpp"

#include "engine/describe.hpp"
#include "engine/ui/button.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_events.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/game_state/saved_keys.hpp"
#include "game/game_state/scene_flow.hpp"
#include "platform/device.hpp"
#include "platform/settings_store.hpp"

namespace game {

ENGINE_DEFINE_KIND(MainMenuG)

void MainMenuG::describe(engine::TypeBuilder<MainMenuG>& t) {
    t.inherit<MenuScreen>()
        .field("bannerObject", &MainMenuG::bannerObject)
        .field("exitDialouge", &MainMenuG::exitDialouge)
        .field("freeCoinsDialouge", &MainMenuG::freeCoinsDialouge)
        .field("congratsDialouge", &MainMenuG::congratsDialouge)
        .field("facebookLikeButtonForCoins", &MainMenuG::facebookLikeButtonForCoins)
        .field("youtubeSubscribeButtonForCoins", &MainMenuG::youtubeSubscribeButtonForCoins)
        .field("rateUsButtonForCoins", &MainMenuG::rateUsButtonForCoins)
        .field("rateUsButtonMainMenu", &MainMenuG::rateUsButtonMainMenu)
        .field("fb_link", &MainMenuG::fb_link)
        .field("youtube_Link", &MainMenuG::youtube_Link)
        .field("moreGamesLink", &MainMenuG::moreGamesLink)
        .field("privacyPolicyLink", &MainMenuG::privacyPolicyLink)
        .operation("PlayButton", &MainMenuG::PlayButton)
        .operation("CharacterSelection", &MainMenuG::CharacterSelection)
        .operation("LevelSelection", &MainMenuG::LevelSelection)
        .operation("Rate", &MainMenuG::Rate)
        .operation("Exit", &MainMenuG::Exit)
        .operation("Yes", &MainMenuG::Yes)
        .operation("No", &MainMenuG::No)
        .operation("moreGamesButtonClicked", &MainMenuG::moreGamesButtonClicked)
        .operation("privacyPolicyButtonClicked", &MainMenuG::privacyPolicyButtonClicked)
        .operation("facebookLikeButtonClicked", &MainMenuG::facebookLikeButtonClicked)
        .operation("youtubeSubscribeButtonClicked", &MainMenuG::youtubeSubscribeButtonClicked)
        .operation("rateUsCoinsButtonClicked", &MainMenuG::rateUsCoinsButtonClicked)
        .operation("VideoAdTocoins", &MainMenuG::VideoAdTocoins)
        .operation("onRewardedVideoCompletedCoins", &MainMenuG::onRewardedVideoCompletedCoins)
        .operation("collectButtonClicked", &MainMenuG::collectButtonClicked)
        .operation("updateCoinsText", &MainMenuG::updateCoinsText);
}

namespace {

platform::SettingsStore& store(engine::World& w) { return w.services().get<platform::SettingsStore>(); }

// A key that was never stored reads as 1, and only a value equal to keys::kYes counts as done.
bool done(engine::World& w, std::string_view key) { return store(w).getInt(key, 1) == keys::kYes; }

void disable(engine::ui::Button* button) {
    if (button) button->setInteractable(false);
}

void show(engine::SceneObject* o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void MainMenuG::onCreate() {
    engine::World& w = world();
    if (done(w, keys::FacebookLikedForCoins)) disable(facebookLikeButtonForCoins.get());
    if (done(w, keys::YoutubeSubscribed)) disable(youtubeSubscribeButtonForCoins.get());
    // One key governs two buttons, the coins one and the plain one on the menu, so they are
    // disabled together.
    if (done(w, keys::RateUsForCoins)) {
        disable(rateUsButtonForCoins.get());
        disable(rateUsButtonMainMenu.get());
    }
    // Taken only while empty: a second menu created while the first is alive does not replace it,
    // and once the first is gone the next one fills the place.
    if (!instance_) instance_ = this;
    hideLoading();
    EneryBarObjHandler();
    CheckSoundOnStarting();
    showCoins();
    manager().ShowBanner(0);
    removeHudNavigationCanvas(w);
    analytics::screenShown(w, analytics::kMainMenu);
}

void MainMenuG::onFirstFrame() { startRoutine(DelayForAds()); }

engine::Routine MainMenuG::DelayForAds() {
    // The routine pauses here without holding up the frames; the banner and the video request
    // follow after the wait.
    co_await engine::seconds(1);
    show(bannerObject.get(), true);
    // A video ready by the time the player asks for free coins.
    manager().LoadRewardedAdd();
}

// Names no scene, unlike the two methods below: it only asks the manager for the loading panel.
void MainMenuG::PlayButton() { manager().ActiveLoading(); }
void MainMenuG::CharacterSelection() { manager().LoadLevel("Character Selection"); }
void MainMenuG::LevelSelection() { manager().LoadLevel("Level Selection"); }
void MainMenuG::Rate() { manager().RateUs(); }
void MainMenuG::Exit() { show(exitDialouge.get(), true); }
void MainMenuG::No() { show(exitDialouge.get(), false); }

// With no Device service registered, the world is asked to quit instead, so the answer works on
// both setups.
void MainMenuG::Yes() {
    // The platform ends the run; the game-state object reports the exit as it quits.
    if (auto* device = world().services().find<platform::Device>())
        device->quit();
    else
        world().quit();
}

void MainMenuG::open(const std::string& address) {
    // Without a Device service this does nothing and reports nothing to the caller.
    if (auto* device = world().services().find<platform::Device>()) device->openAddress(address);
}

void MainMenuG::moreGamesButtonClicked() { open(moreGamesLink); }
void MainMenuG::privacyPolicyButtonClicked() { open(privacyPolicyLink); }

void MainMenuG::facebookLikeButtonClicked() {
    open(fb_link);
    // The disabled button stops further clicks on this visit; the stored key does so on later
    // ones, through onCreate.
    disable(facebookLikeButtonForCoins.get());
    store(world()).setInt(keys::FacebookLikedForCoins, keys::kYes);
}

void MainMenuG::youtubeSubscribeButtonClicked() {
    open(youtube_Link);
    disable(youtubeSubscribeButtonForCoins.get());
    store(world()).setInt(keys::YoutubeSubscribed, keys::kYes);
}

// Using this button uses up both rate buttons, whereas Rate called on its own leaves them enabled
// and stores no key.
void MainMenuG::rateUsCoinsButtonClicked() {
    Rate();
    disable(rateUsButtonForCoins.get());
    disable(rateUsButtonMainMenu.get());
    store(world()).setInt(keys::RateUsForCoins, keys::kYes);
}

void MainMenuG::VideoAdTocoins() {
    GameManager& gm = manager();
    // Raised before the video is requested, so it is already in place however soon the video ends.
    gm.coinsRewardCheck500 = true;
    gm.ShowRewardedAdd();
}

void MainMenuG::onRewardedVideoCompletedCoins(int amountOfCoins) {
    show(freeCoinsDialouge.get(), false);
    GameManager& gm = manager();
    // Money() reads the balance and Money(value) replaces it, so the reward must be added to the
    // current amount: 1200 coins and a reward of 500 store 1700.
    gm.Money(gm.Money() + static_cast<float>(amountOfCoins));
    updateCoinsText();
}

void MainMenuG::collectButtonClicked() {
    GameManager& gm = manager();
    gm.Money(gm.Money() + kCollectCoins);
    // Each call pays kCollectCoins; hiding the dialog takes its button away, so it has to be shown
    // again before the next payment.
    show(congratsDialouge.get(), false);
    updateCoinsText();
}

void MainMenuG::updateCoinsText() { showCoins(); }

}  // namespace game
