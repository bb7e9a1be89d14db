/*
 * Runs players on content read from disk and on values set through field descriptions. Frames
 * advance a world, and the results are read from object state, the journal and the log. Bad
 * content is followed along three paths: a named file that leads to one log entry, a value refused
 * by its field, and an inline clip that stops a scene load. The last test uses a world of its own
 * to see the animation system come into being.
 */
#include <nlohmann/json.hpp>

#include "tests/engine/anim/anim_kit.hpp"

using engine::SceneObject;
using engine::anim::Animation;
using engine::anim::Animator;

namespace animtest {
namespace {

using Content = AnimTest;

// Field setters take a resolver for references to scene objects. The values set in these tests
// hold no such reference, so null is answer enough.
struct NoRefs : engine::RefResolver {
    SceneObject* resolve(std::string_view) override { return nullptr; }
};

// Frames last 0.02 s. Blink starts in frame 1, so frame n shows it at (n - 1) * 0.02 s: frame 14
// is 0.26 s, the first past 0.25, and frame 39 is 0.76 s, the first past 0.75. The frame counts
// below add up to 1, 2, 14, 26 and 60, and changing one shifts the later expectations.
TEST_F(Content, SceneFilePlayersUseClipAndControllerFiles) {
    w.loadScene("Hangar");
    frames(1);
    SceneObject* heli = w.findPath("Heli");
    SceneObject* lamp = w.findPath("Tower/Lamp");
    ASSERT_TRUE(heli && lamp);
    auto* animator = heli->get<Animator>();
    EXPECT_EQ(animator->currentState(), "Parked");  // started in frame 1's scene load: no time passed yet
    frames(1);
    EXPECT_EQ(animator->currentState(), "TakeOff");  // "fly" is set by the scene
    frames(12);
    EXPECT_FALSE(lamp->activeSelf());  // 0.26 s into Blink, a looping 0.5 s clip
    frames(12);
    EXPECT_TRUE(lamp->activeSelf());  // its second loop
    // TakeOff has run 24 frames since frame 2, which is 0.48 s of a climb to 10 in one second.
    EXPECT_NEAR(heli->localPosition().y, 4.8, 1e-3);
    frames(34);
    // Blink fires 0.25 s into each loop; TakeOff, entered in frame 2, ends with an event at 1 s.
    EXPECT_EQ(marks(), (Lines{"blink@14", "blink@39", "airborne@52"}));
    EXPECT_EQ(animator->currentState(), "Hover");
    EXPECT_NEAR(heli->localPosition().y, 10, 1e-3);

    const engine::TypeInfo& kind = animator->type();
    EXPECT_EQ(kind.field("state")->get(*animator), "Hover");
    EXPECT_EQ(kind.field("parameters")->get(*animator), nlohmann::json::parse(R"({"fly": true})"));
    EXPECT_EQ(kind.field("updateMode")->get(*heli->get<Animator>()), "scaled");
    EXPECT_EQ(system.clip("Blink"), system.clip("Blink"));  // read once per world

    // Switched off in the scene, the bomb's cut scene waits until it is enabled.
    auto* bomb = w.findPath("Bomb")->get<Animation>();
    EXPECT_FALSE(bomb->isPlaying());
    // Enabled after frame 60, so the 25 frames that follow end at frame 85. Blink leaves a mark of
    // its own in between, so the check looks at the last journal line alone.
    bomb->setEnabled(true);
    frames(25);
    EXPECT_EQ(marks().back(), "defused@85");
    EXPECT_TRUE(log.lines().empty());
}

// Each case gets its own object named after kind and file, such as 'Animator Broken', a name the
// two checks at the end need to find it again.
TEST_F(Content, UnreadableFilesAreLoggedOnceNamingTheFile) {
    const struct {
        const char* kind;
        const char* name;
        const char* message;
    } cases[] = {
        {"Animation", "Broken", "Broken.json: events[0].time: outside the clip"},
        {"Animator", "Broken", "Broken.json: events[0].time: outside the clip"},
        {"Animation", "Heli", "Heli.json: is a controller, not a clip"},
        {"Animator", "HeliFly", "HeliFly.json: is a clip, not a controller"},
        {"Animation", "Nothing", "Nothing.json: cannot be read"},
        {"Animator", "MissingClip", "state 'Idle': "},
    };
    NoRefs none;
    for (const auto& c : cases) {
        log.clear();
        std::string name = std::string(c.kind) + " " + c.name;
        SceneObject& o = w.create(name);
        o.setActive(false);
        engine::Component& player = o.add(*w.types().find(c.kind));
        player.type().field(std::string(c.kind) == "Animator" ? "controller" : "clip")->set(player, c.name, none);
        o.setActive(true);
        frames(2);
        // Switching the object off and on starts the player a second time; the count of one below
        // shows that the failure is not logged again.
        o.setActive(false);
        o.setActive(true);
        ASSERT_EQ(log.lines().size(), 1u) << name;
        EXPECT_NE(log.lines()[0].message.find(std::string(c.kind) + " on '" + name + "': "), std::string::npos);
        EXPECT_NE(log.lines()[0].message.find(c.message), std::string::npos) << log.lines()[0].message;
    }
    // A controller whose clip is missing still has its parameters; one that failed has none.
    EXPECT_NO_THROW(w.findPath("Animator MissingClip")->get<Animator>()->setBool("go", true));
    EXPECT_THROW(w.findPath("Animator Broken")->get<Animator>()->setBool("go", true), engine::anim::ParameterError);
}

TEST_F(Content, FieldValuesAreCheckedWithoutAWorld) {
    // The scene loader tries values on detached components: parsing must not reach the world.
    NoRefs none;
    const struct {
        const char* kind;
        const char* field;
        const char* value;
        bool ok;
    } cases[] = {
        {"Animation", "clip", R"("Blink")", true},
        {"Animation", "clip", R"({"length": 1, "events": [{"time": 1, "operation": "End"}]})", true},
        {"Animation", "clip", R"({"length": 1, "events": [{"time": 2, "operation": "End"}]})", false},
        {"Animation", "clip", "7", false},
        {"Animation", "updateMode", R"("unscaled")", true},
        {"Animation", "updateMode", "1", true},
        {"Animation", "updateMode", R"("realtime")", false},
        {"Animator", "controller", R"({"states": [{"name": "A"}]})", true},
        {"Animator", "controller", R"({"states": [{"name": "A"}], "transitions": [{"to": "A"}]})", false},
        {"Animator", "parameters", R"({"fly": true, "AnimationNumber": 3})", true},
        {"Animator", "parameters", R"({"fly": "yes"})", false},
        {"Animator", "state", R"("Up")", true},
    };
    for (const auto& c : cases) {
        const engine::TypeInfo& kind = *w.types().find(c.kind);
        auto scratch = kind.make();
        auto set = [&] { kind.field(c.field)->set(*scratch, nlohmann::json::parse(c.value), none); };
        if (c.ok) {
            EXPECT_NO_THROW(set()) << c.kind << "." << c.field << " = " << c.value;
            // An accepted value reads back as the JSON that was set, except the number 1 for
            // updateMode, which comes back by its name "unscaled".
            EXPECT_EQ(kind.field(c.field)->get(*scratch), nlohmann::json::parse(c.value).is_number()
                                                              ? nlohmann::json("unscaled")
                                                              : nlohmann::json::parse(c.value));
        } else {
            EXPECT_THROW(set(), engine::FieldError) << c.kind << "." << c.field << " = " << c.value;
        }
    }
}

TEST_F(Content, MalformedInlineClipFailsTheSceneLoadNamingFileObjectAndField) {
    std::string failed;
    w.onSceneLoadFailed = [&](const std::string& scene, const std::string&) { failed = scene; };
    w.loadScene("BadInline");
    // The load requested above is carried out during this frame, so the callback has run by the
    // next line.
    frames(1);
    EXPECT_EQ(failed, "BadInline");
    EXPECT_TRUE(log.contains("BadInline.json"));
    EXPECT_TRUE(log.contains("Animation.clip"));
    EXPECT_TRUE(log.contains("tracks[0].property: unknown property 'colour'"));
    EXPECT_EQ(w.findPath("Door"), nullptr);
}

// Uses TEST and not the fixture, whose `system` member asks for an AnimationSystem on
// construction, so that find could not return null at the start. The mark comes on frame 5, as 5 *
// 0.02 s reaches 0.1 s.
TEST(AnimationSystemOnDemand, TheFirstPlayerToStartCreatesItAndTheWorldKeepsIt) {
    testkit::TestWorld t{TESTS_ANIM_CONTENT};
    t.world.types().of<Marker>();
    EXPECT_EQ(engine::anim::AnimationSystem::find(t.world), nullptr);
    SceneObject& o = t.world.create("early");
    o.setActive(false);
    o.add<Marker>();
    auto& a = o.add<Animation>();
    a.setClip(clip(R"({"length": 1, "events": [{"time": 0.1, "operation": "Mark", "arg": "x"}]})"));
    o.setActive(true);
    auto* system = engine::anim::AnimationSystem::find(t.world);
    ASSERT_NE(system, nullptr);
    EXPECT_NE(t.world.types().find("Animator"), nullptr);
    EXPECT_THROW(engine::anim::AnimationSystem second(t.world), std::logic_error);
    t.frames(5);
    EXPECT_EQ(t.journal.lines, (Lines{"x@5"}));
    EXPECT_EQ(system->playerCount(), 1u);
}

}  // namespace
}  // namespace animtest
