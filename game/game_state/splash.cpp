/*
 * Runs the start-up steps on the splash screen's first frame, then hands over to
 * GameManager::LoadLevel for the main menu. The consent call comes before the ad service is
 * started. A step whose object or service is absent is skipped, and the menu is still asked for.
 */
#include "game/game_state/splash.hpp"

#include "engine/describe.hpp"
#include "engine/world.hpp"
#include "game/ads/user_consent_manager.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/game_state/scene_flow.hpp"
#include "platform/analytics.hpp"
#include "platform/device.hpp"

namespace game {

ENGINE_DEFINE_KIND(Splash)

void Splash::describe(engine::TypeBuilder<Splash>& t) {
    t.field("userConsent", &Splash::userConsent).operation("LoadMainMenu", &Splash::LoadMainMenu);
}

void Splash::onFirstFrame() {
    if (userConsent)
        if (auto* consent = userConsent->get<UserConsentManager>()) consent->OnClickYes();
    if (GameManager* gm = GameManager::Instance()) gm->InitializeAdService();
    if (auto* device = world().services().find<platform::Device>())
        device->setSleepTimeout(platform::Device::kSleepNever);
    // The text must match the operation name registered in describe().
    callLater("LoadMainMenu", kMainMenuAfter);

    if (auto* client = world().services().find<platform::AnalyticsClient>()) {
        // The answer may come on the client's thread; the line is written on the frame
        // loop, where the log's other lines come from.
        engine::World* w = &world();
        // The callback holds the world and not this script, since the splash scene may already
        // have been replaced when the answer arrives.
        client->checkDependencies([w](platform::DependencyStatus status) {
            if (status == platform::DependencyStatus::Available) return;
            w->post([w, status] {
                w->log().error(std::string("Could not resolve all analytics dependencies: ") +
                               platform::dependencyStatusName(status));
            });
        });
    }
}

void Splash::LoadMainMenu() {
    if (GameManager* gm = GameManager::Instance()) gm->LoadLevel(std::string(scenes::MainMenu));
}

}  // namespace game
