// The objective marker on the shipped "Game Play": mission 9's weapon pickup lies ahead of
// the start, so no marker shows; turned away from it the marker points the way back, and
// once the pickup is gone it goes too.
#include <gtest/gtest.h>

#include "engine/ui/label.hpp"
#include "engine/ui/rect_layout.hpp"
#include "game/mission/objective_markers.hpp"
#include "tests/game/scenario/content_kit.hpp"

namespace {

TEST(ObjectiveMarkersScene, TheMarkerPointsToThePickupOnlyWhileItIsOutOfView) {
    scenariotest::ContentKit k;
    k.start();
    k.manager().levelNo = 8;
    k.world.loadScene("Game Play");
    k.frames(2);
    engine::SceneObject& marker = k.at("HUD Canvas/Objective Markers/Objective Marker");
    auto& place = *marker.get<engine::ui::RectLayout>();
    engine::SceneObject& player = k.at("Player");
    engine::SceneObject& pickup = k.at("Levels/Level 9/Hazards/Weapon Pickup");
    EXPECT_FALSE(marker.activeSelf()) << "ahead of the start";

    player.setRotation(engine::Quat::euler({0, 180, 0}));
    k.frames(1);
    ASSERT_TRUE(marker.activeSelf()) << "behind the player";
    EXPECT_NEAR(place.anchoredPosition.x, 0, 0.5f);
    // Low on the screen (turn round), kept clear of the HUD's bottom row.
    const auto& markers = *k.at("HUD Canvas/Objective Markers").get<game::ObjectiveMarkers>();
    const float low = k.at("HUD Canvas/Objective Markers").get<engine::ui::RectLayout>()->rectHeight() / 2;
    EXPECT_NEAR(place.anchoredPosition.y, low - markers.verticalMargin, 0.5f);
    EXPECT_GT(markers.verticalMargin, 0);
    const int metres =
        static_cast<int>(std::lround(engine::distance(pickup.position(), k.at("Player/Main Camera").position())));
    EXPECT_EQ(k.at("HUD Canvas/Objective Markers/Objective Marker/Distance").get<engine::ui::Label>()->text,
              std::to_string(metres) + " m");

    player.setRotation(engine::Quat::euler({0, 90, 0}));  // facing +x: the pickup is on the left
    k.frames(1);
    ASSERT_TRUE(marker.activeSelf());
    EXPECT_LT(place.anchoredPosition.x, 0);
    EXPECT_NEAR(place.anchoredPosition.y, 0, 40);

    pickup.setActive(false);
    k.frames(1);
    EXPECT_FALSE(marker.activeSelf()) << "nothing left to find";
}

}  // namespace
