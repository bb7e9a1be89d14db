/*
 * Both click operations funnel into one routine, which saves the answer as 1 or 0 and sets the
 * in-memory flag that GameManager::InitializeAdService passes to the ad plugin.
 */
#include "game/ads/user_consent_manager.hpp"

#include "engine/describe.hpp"
#include "game/ads/mediation_settings.hpp"
#include "game/game_state/saved_keys.hpp"
#include "platform/settings_store.hpp"

namespace game {

ENGINE_DEFINE_KIND(UserConsentManager)

void UserConsentManager::describe(engine::TypeBuilder<UserConsentManager>& t) {
    t.operation("OnClickYes", &UserConsentManager::OnClickYes).operation("OnClickNo", &UserConsentManager::OnClickNo);
}

void UserConsentManager::OnClickYes() { answer(true); }
void UserConsentManager::OnClickNo() { answer(false); }

void UserConsentManager::answer(bool consent) {
    auto& store = world().services().get<platform::SettingsStore>();
    store.setInt(keys::userConsent, consent ? 1 : 0);
    // Set for a refusal too: it records that an answer was given, not which one.
    store.setInt(keys::TermsShown, 1);
    MediationSettings::userConsent = consent;
}

}  // namespace game
