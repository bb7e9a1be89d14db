#pragma once
// The ad service's consent step: records the player's answer to the personalised-ads
// question ("userConsent", "TermsShown") and hands it to the ad configuration.

#include "engine/component.hpp"

namespace game {

class UserConsentManager : public engine::Script {
    ENGINE_KIND(UserConsentManager)
public:
    void OnClickYes();
    void OnClickNo();

private:
    void answer(bool consent);
};

}  // namespace game
