#pragma once
// Placeholder ads for the windowed build, so a player sees where the game's ads go: the
// banners the simulated network shows, in their place and size, and a full-screen card
// while an interstitial or a rewarded video plays. A tap on the card stands for watching
// to the end (a video pays its reward) or closing it (an interstitial).

namespace engine {
class World;
}
namespace engine::render {
class Overlay;
}

namespace app {

// Draws what the world's simulated ad network shows; nothing when it has none.
void drawAds(engine::World& world, engine::render::Overlay& overlay);
// A tap while a full-screen ad shows goes to the ad, not the game: true when it did.
bool tapAd(engine::World& world);

}  // namespace app
