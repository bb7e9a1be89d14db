// Where the objective's marker sits on the screen's edge for points around the eye.
#include <gtest/gtest.h>

#include <cmath>

#include "game/mission/objective_markers.hpp"

namespace {

// Judges edgeOfView by points in eye space, with z ahead. A point in view gets no marker. One out
// of view is scaled by the half-widths at its depth and then divided by the larger coordinate, so
// (20, 20, 10) gives about 1.95 across and 3.46 up, which becomes (0.5625, 1).
TEST(ObjectiveMarkers, AnOutOfViewPointIsMarkedOnTheEdgeOnItsSide) {
    // A 60 degree tall view, 16:9: half-widths of 0.577 up and 1.026 across per metre ahead.
    const float aspect = 16.0f / 9.0f;
    const float across = std::tan(30.0f * 3.14159265f / 180.0f) * aspect;
    struct Case {
        const char* what;
        engine::Vec3 eye;
        bool marked;
        float x, y;
    } cases[] = {
        {"straight ahead", {0, 0, 10}, false, 0, 0},
        {"ahead, right of centre", {5, 0, 10}, false, 0, 0},
        {"on the right edge itself", {across * 10, 0, 10}, false, 0, 0},
        {"far right", {20, 0, 10}, true, 1, 0},
        {"far left", {-20, 0, 10}, true, -1, 0},
        {"overhead", {0, 10, 10}, true, 0, 1},
        {"up and right", {20, 20, 10}, true, 20 / across / (20 / std::tan(30.0f * 3.14159265f / 180.0f)), 1},
        {"right behind", {0, 0, -10}, true, 0, -1},
        {"behind, a little left", {-5, 0, -10}, true, -1, 0},
        {"behind and above: turn round", {0, 5, -10}, true, 0, -1},
        {"behind and below", {0, -5, -10}, true, 0, -1},
        {"level beside", {-3, 0, 0}, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto edge = game::edgeOfView(c.eye, 60, aspect);
        ASSERT_EQ(edge.has_value(), c.marked);
        // The ASSERT above has matched edge with marked, so an empty edge here is the expected one
        // and has no coordinates to read.
        if (!edge) continue;
        EXPECT_NEAR(edge->x, c.x, 1e-4f);
        EXPECT_NEAR(edge->y, c.y, 1e-4f);
        EXPECT_NEAR(std::max(std::abs(edge->x), std::abs(edge->y)), 1.0f, 1e-5f) << "on the edge";
    }
}

TEST(ObjectiveMarkers, AViewWithNoSizeMarksNothing) {
    // With a usable view this point would lie far off to the right and be marked, so the empty
    // result comes from the view's size alone.
    EXPECT_FALSE(game::edgeOfView({50, 0, 1}, 0, 1.7f).has_value());
    EXPECT_FALSE(game::edgeOfView({50, 0, 1}, 60, 0).has_value());
    EXPECT_FALSE(game::edgeOfView({50, 0, 1}, std::nanf(""), 1.7f).has_value());
}

}  // namespace
