/*
 * Exercises the scene-facing render components through a real world: loading them from scene
 * files, rejecting a bad value, choosing the main camera and reading the scene's settings. Each
 * test gets a fresh fixture, whose world has the render types registered before a scene is loaded
 * or a component added. Loaded values are then read from the components themselves, while settings
 * are also read through atmosphereOf, which gives a plain Atmosphere whether or not a settings
 * object exists.
 */
#include <gtest/gtest.h>

#include "engine/render/scene_kinds.hpp"
#include "engine/scene_file.hpp"
#include "engine/world.hpp"

using namespace engine::render;
using engine::Color;
using engine::SceneObject;

namespace {

struct Kinds : ::testing::Test {
    engine::World world{engine::WorldConfig{TESTS_RENDER_CONTENT, 1}};
    // Registration comes before each test body because the scene loader looks up component types
    // and their fields in this registry.
    void SetUp() override { registerRenderKinds(world.types()); }
};

TEST_F(Kinds, SceneFilesSetEveryField) {
    world.loadScene("Look");
    // One frame runs between the load and the checks, so the values are those of a scene that has
    // already been stepped.
    world.frame(1.0 / 60);
    ASSERT_EQ(world.sceneName(), "Look");

    auto* cam = world.findPath("Main Camera")->get<Camera>();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
    EXPECT_FLOAT_EQ(cam->nearClip, 0.2f);
    EXPECT_FLOAT_EQ(cam->farClip, 300);

    auto* sun = world.findPath("Sun")->get<Light>();
    EXPECT_EQ(sun->color, (Color{1, 0.9f, 0.8f, 1}));
    EXPECT_FLOAT_EQ(sun->intensity, 0.8f);
    EXPECT_EQ(sun->cookie, "torch");
    EXPECT_FLOAT_EQ(sun->cookieSize, 4);
    EXPECT_FALSE(sun->cookieRepeat);

    Atmosphere a = atmosphereOf(world);
    EXPECT_EQ(a.ambientColor, (Color{0.1f, 0.1f, 0.2f, 1}));
    EXPECT_TRUE(a.fog);
    EXPECT_FLOAT_EQ(a.fogDensity, 0.05f);
    EXPECT_EQ(a.skyColor, Atmosphere{}.skyColor);  // not given: the default

    auto* zone = world.findPath("Avoid Zone")->get<MeshRenderer>();
    EXPECT_EQ(zone->mesh, Primitive::Cylinder);
    EXPECT_TRUE(zone->translucent());
    EXPECT_TRUE(zone->unlit);
    auto* crate = world.findPath("Crate")->get<MeshRenderer>();
    EXPECT_EQ(crate->mesh, Primitive::Box);
    EXPECT_FALSE(crate->translucent());
    EXPECT_EQ(crate->texture, "crate");
    EXPECT_FLOAT_EQ(crate->textureScale, 2);
    auto* ramp = world.findPath("Ramp")->get<MeshRenderer>();
    EXPECT_EQ(ramp->mesh, Primitive::Custom);
    EXPECT_EQ(ramp->indices, (std::vector<int>{0, 1, 2}));

    // The automation driver reads the mesh back by name.
    EXPECT_EQ(zone->type().field("mesh")->get(*zone), "cylinder");
}

TEST_F(Kinds, AMisspeltMeshFailsTheLoadNamingFileObjectAndField) {
    // A loader of its own, sharing the registered types, is called directly so that its exception
    // reaches this test. With the types known, the bad mesh value is what stops the load.
    engine::SceneFiles files(TESTS_RENDER_CONTENT, world.types());
    try {
        files.loadScene("Misspelt Mesh");
        ADD_FAILURE() << "the scene loaded";
    } catch (const engine::SceneError& e) {
        std::string m = e.what();
        // Only these fragments are fixed, and the wording between them may change. The last one is
        // the start of the list of accepted names, so the message must also tell the reader what
        // would have worked.
        for (const char* part : {"Misspelt Mesh.json", "Walls/North", "mesh", "unknown mesh 'cube'", "box, sphere"})
            EXPECT_NE(m.find(part), std::string::npos) << part << " in: " << m;
    }
}

TEST_F(Kinds, TheMainCameraIsTheActiveTaggedOneElseTheFirstActive) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, bool>> cameras;  // tag, active
        int want;                                           // index, -1 none
    };
    const Case cases[] = {
        {"none", {}, -1},
        {"the first of two untagged", {{"Untagged", true}, {"Untagged", true}}, 0},
        {"the tagged one, even later", {{"Untagged", true}, {"MainCamera", true}}, 1},
        {"an inactive tagged one is passed over", {{"MainCamera", false}, {"Untagged", true}}, 1},
        {"only inactive ones", {{"MainCamera", false}}, -1},
    };
    for (const auto& c : cases) {
        // Cameras from the previous case would otherwise still compete for the choice.
        world.clear();
        // Kept in creation order, so that a case's index picks the matching component.
        std::vector<Camera*> made;
        for (auto [tag, active] : c.cameras) {
            SceneObject& o = world.create("Camera");
            o.setTag(tag);
            made.push_back(&o.add<Camera>());
            o.setActive(active);
        }
        // The -1 is handled before the cast, since as a size_t it would become a huge index.
        Camera* want = c.want < 0 ? nullptr : made[static_cast<std::size_t>(c.want)];
        EXPECT_EQ(Camera::main(world), want) << c.what;
    }
}

TEST_F(Kinds, ScriptsReachTheScenesSettingsEvenWhenTheSceneHasNone) {
    // This must come before the call to of, which creates the settings object when there is none,
    // whereas find only looks.
    EXPECT_EQ(RenderSettings::find(world), nullptr);
    EXPECT_FALSE(atmosphereOf(world).fog);
    RenderSettings& s = RenderSettings::of(world);
    s.FogOn();
    s.ambientColor = {0, 0, 0, 1};
    EXPECT_EQ(&RenderSettings::of(world), &s);  // made once
    EXPECT_EQ(s.object().name(), "Render Settings");
    EXPECT_TRUE(atmosphereOf(world).fog);
    EXPECT_EQ(atmosphereOf(world).ambientColor, (Color{0, 0, 0, 1}));
    // Calls the method by its name instead of directly. Fog was on just above, so finding it off
    // shows that the named call reached the object.
    s.call("FogOff");
    EXPECT_FALSE(atmosphereOf(world).fog);

    // A switched-off settings object no longer counts.
    s.object().setActive(false);
    EXPECT_EQ(RenderSettings::find(world), nullptr);
    EXPECT_EQ(atmosphereOf(world).ambientColor, Atmosphere{}.ambientColor);
}

}  // namespace
