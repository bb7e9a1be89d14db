#pragma once
// The ad configuration: the game's ad account identifiers and where each banner kind
// goes. Identifiers are account settings, not secrets; they leave the game only in the
// calls to the ad service.

#include <string_view>

#include "platform/ads.hpp"

namespace game {

struct MediationSettings {
    static constexpr std::string_view applicationId = "silent-siege.android";
    static constexpr std::string_view bannerAdUnitId = "silent-siege/banner";
    // One banner unit serves all four banner kinds.
    static constexpr std::string_view ExtraBigbannerLeftAdUnitId = bannerAdUnitId;
    static constexpr std::string_view ExtraBigbannerRightAdUnitId = bannerAdUnitId;
    static constexpr std::string_view banner2AdUnitId = bannerAdUnitId;
    static constexpr std::string_view InterstitialSimpleLoadAdUnitId = "silent-siege/interstitial";
    static constexpr std::string_view InterstitialPreLoadAdUnitId = InterstitialSimpleLoadAdUnitId;
    static constexpr std::string_view rewardedAdUnitId = "silent-siege/rewarded";

    static constexpr platform::AdPosition banner1Position = platform::AdPosition::Top;
    static constexpr platform::AdPosition banner2Position = platform::AdPosition::TopRight;
    static constexpr platform::AdPosition ExtraBannerPositionLeft = platform::AdPosition::BottomRight;
    static constexpr platform::AdPosition ExtraBannerPositionright = platform::AdPosition::BottomRight;
    static constexpr platform::AdPosition BannerGamePlayPosition = platform::AdPosition::BottomLeft;

    static constexpr platform::AdSize banner1Size{400, 45};
    static constexpr platform::AdSize banner2Size{300, 250};
    static constexpr platform::AdSize ExtraBigBannerSize{300, 250};
    static constexpr platform::AdSize ExtraBigBannerSizeSmall{300, 250};
    static constexpr platform::AdSize BannerGamePlay{400, 45};

    // False until the player's consent is recorded (UserConsentManager).
    static inline bool userConsent = false;
};

}  // namespace game
