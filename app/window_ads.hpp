#pragma once
// Placeholder ads for the windowed build, honest in size, place and timing: the banners the
// simulated network shows, framed and marked "Ad", in their bands (app/ad_layout.hpp); an
// interstitial whose close control shows only after its countdown; a rewarded video with a
// progress bar along its length and a close control. A tap on the video stands for watching
// it to the end (it pays its reward); one on its close control ends it early, unpaid.

namespace engine {
class World;
}
namespace engine::render {
class Overlay;
}
namespace engine::ui {
struct Vec2;
}

namespace app {

// Draws what the world's simulated ad network shows; nothing when it has none.
void drawAds(engine::World& world, engine::render::Overlay& overlay);
// A tap while a full-screen ad shows goes to the ad, not the game: true when it did.
bool tapAd(engine::World& world);
// The same for a tap at that point of a screen of that size (the video's close control).
bool tapAd(engine::World& world, engine::ui::Vec2 at, engine::ui::Vec2 screen);

}  // namespace app
