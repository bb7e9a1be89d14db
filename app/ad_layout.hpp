#pragma once
// Where the simulated network's banners sit on a screen, and the bands the UI keeps free for
// them. Both the drawing of the banners and the layout of every canvas come from here, so a
// banner always lies in its band and nothing of the game sits under it.

#include <string>
#include <vector>

#include "engine/ui/ui_types.hpp"

namespace engine {
class World;
}

namespace app {

// Ad sizes are in the SDK's density-independent units; a phone's short side is about 360.
float adUnitPixels(engine::ui::Vec2 screen);

struct BannerPlace {
    std::string key;
    engine::ui::Rect rect;             // screen pixels, inside the safe area
    bool top = false, bottom = false;  // which edge's band holds it (neither: it floats in the middle)
};
// Every banner the world's simulated network shows; none without a network.
std::vector<BannerPlace> bannerPlaces(engine::World& world, engine::ui::Vec2 screen, engine::ui::Rect safe);
// The bands at the top and bottom of the safe area that hold those banners.
engine::ui::Insets bannerBands(engine::World& world, engine::ui::Vec2 screen, engine::ui::Rect safe);
// The UI system lays out around the banners from now on.
void reserveBannerBands(engine::World& world);

}  // namespace app
