#pragma once
// The main menu: leads to the character and level screens, asks before quitting, opens
// the store and outside pages, pays 500 coins for a rewarded video and for the collect
// button of the congratulations dialog. The like, subscribe and rate buttons work once:
// their keys keep them disabled across restarts.
//
// MainMenuG.Instance is the live main menu (weak: empty once its scene is gone), so the
// game-state object can hand it the coins of a finished video.

#include <string>

#include "engine/handle.hpp"
#include "engine/routine.hpp"
#include "game/menus/menu_screen.hpp"

namespace engine::ui {
class Button;
}

namespace game {

class MainMenuG : public MenuScreen {
    ENGINE_KIND(MainMenuG)
public:
    static constexpr int kCollectCoins = 500;

    // Carries a banner placement: switched on one second after the first frame.
    engine::Ref<engine::SceneObject> bannerObject;
    engine::Ref<engine::SceneObject> exitDialouge;
    engine::Ref<engine::SceneObject> freeCoinsDialouge;
    engine::Ref<engine::SceneObject> congratsDialouge;
    engine::Ref<engine::ui::Button> facebookLikeButtonForCoins;
    engine::Ref<engine::ui::Button> youtubeSubscribeButtonForCoins;
    engine::Ref<engine::ui::Button> rateUsButtonForCoins;
    engine::Ref<engine::ui::Button> rateUsButtonMainMenu;
    std::string fb_link;
    std::string youtube_Link;
    // The maker's page on the store and the privacy policy; only http(s) addresses open.
    std::string moreGamesLink;
    std::string privacyPolicyLink;

    static MainMenuG* Instance() { return instance_.get(); }

    void PlayButton();
    void CharacterSelection();
    void LevelSelection();
    void Rate();
    void Exit();
    void Yes();
    void No();
    void moreGamesButtonClicked();
    void privacyPolicyButtonClicked();
    void facebookLikeButtonClicked();
    void youtubeSubscribeButtonClicked();
    void rateUsCoinsButtonClicked();
    void VideoAdTocoins();
    void onRewardedVideoCompletedCoins(int amountOfCoins);
    void collectButtonClicked();
    void updateCoinsText();

protected:
    void onCreate() override;
    void onFirstFrame() override;

private:
    engine::Routine DelayForAds();
    void open(const std::string& address);

    static inline engine::Ref<MainMenuG> instance_;
};

}  // namespace game
