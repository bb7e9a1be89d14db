// glTF models: what the loader makes of a file (mirrored into the engine's space, parents
// first), how clips sample, the faults it refuses, and the Model component's clips,
// cross-fades and events, which run the same with no renderer at all.
#include <cmath>
#include <fstream>

#include "engine/anim/model.hpp"
#include "engine/scene_file.hpp"
#include "tests/engine/anim/anim_kit.hpp"
#include "tests/engine/anim/glb_kit.hpp"

using engine::Quat;
using engine::Vec3;
using engine::anim::Model;
using engine::anim::ModelAsset;
using engine::anim::ModelError;

namespace animtest {
namespace {

namespace fs = std::filesystem;

// Each test that makes one gets a folder of its own, so files written by one test can't be read by
// another. The folder lives as long as the object.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/ss-model-test-XXXXXX";
        path = mkdtemp(pattern);
        // The folders are made up front because an ofstream opens a file but doesn't create the
        // folder it sits in.
        fs::create_directories(path / "models");
        fs::create_directories(path / "scenes");
    }
    ~TempDir() { fs::remove_all(path); }
};

// Compares axis by axis with EXPECT, so one failing call shows all the axes that are off and still
// lets the test run on.
void near(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

TEST(ModelFile, ComesParentsFirstMirroredIntoTheEnginesSpace) {
    Glb g = armModel();
    // Node 2 of the document is the arm. It gets a place off both axes, so a loader that mirrored
    // z as well as x, or neither, would show up below.
    g.doc["nodes"][2]["translation"] = {0.5, 0, 0.25};
    ModelAsset m = ModelAsset::parse(g.bytes(), "arm.glb");
    ASSERT_EQ(m.nodes.size(), 4u);
    // A parent's index below the child's own also forces node 0 to have a negative parent, that
    // is, to be a root. This order lets one forward pass work out the nodes' places from their
    // parents'.
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
        EXPECT_LT(m.nodes[i].parent, static_cast<int>(i)) << m.nodes[i].name << " before its parent";
    const int arm = m.node("arm"), hand = m.node("hand"), tip = m.node("tip");
    EXPECT_EQ(m.nodes[static_cast<std::size_t>(hand)].parent, arm);
    EXPECT_EQ(m.nodes[static_cast<std::size_t>(tip)].parent, hand);
    near(m.nodes[static_cast<std::size_t>(arm)].rest.position, {-0.5f, 0, 0.25f}, "x mirrored, z kept");
    ASSERT_EQ(m.skins.size(), 1u);
    EXPECT_EQ(m.skins[0].joints, (std::vector<int>{arm, hand}));
    const auto& p = m.meshes[0].primitives[0];
    EXPECT_FLOAT_EQ(p.positions[0], -1) << "vertices mirrored";
    // A mirror reverses the sense in which a triangle's corners run. Unless two corners of each
    // triangle are swapped as well, the faces would point the wrong way.
    EXPECT_EQ(p.indices, (std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1})) << "winding turned with the mirror";
    // There are two floats a vertex, so index 1 is the v of vertex 0 and index 5 the v of vertex
    // 2. Turned as 1 - v, a stored 0.25 is read as 0.75.
    EXPECT_FLOAT_EQ(p.uvs[1], 1) << "v turned to grow upwards";
    EXPECT_FLOAT_EQ(p.uvs[5], 0.75f);
    // Four vertices with three floats each.
    EXPECT_EQ(p.normals.size(), 12u) << "flat normals made when the file has none";
    EXPECT_EQ(m.triangles, 2);
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_FLOAT_EQ(m.materials[0].baseColor.g, 0.25f);
    EXPECT_FLOAT_EQ(m.materials[0].emissive.g, 0.5f);
    EXPECT_EQ(m.clipNames(), (std::vector<std::string>{"swing", "still"}));
    EXPECT_DOUBLE_EQ(m.clip("swing")->length, 1.0);
}

TEST(ModelFile, ClipsSlerpRotationsHoldStepKeysAndClampPastTheirEnds) {
    ModelAsset m = ModelAsset::parse(armModel().bytes(), "arm.glb");
    const auto& swing = *m.clip("swing");
    const std::size_t hand = static_cast<std::size_t>(m.node("hand")), arm = static_cast<std::size_t>(m.node("arm")),
                      tip = static_cast<std::size_t>(m.node("tip"));
    // The hand turns 90 degrees a second, so 0.25 s gives 22.5. The arm's step key holds 0 until
    // 0.5 s and then jumps, with nothing in between. At 5 s, far past the 1 s clip, the pose must
    // equal the one at 1 s.
    const struct {
        double t;
        float handDegrees;  // about z, in glTF's sense (mirrored: about -z here)
        float armX;         // mirrored
    } cases[] = {{0, 0, 0}, {0.25, 22.5f, 0}, {0.5, 45, -2}, {0.75, 67.5f, -2}, {1, 90, -2}, {5, 90, -2}};
    for (const auto& c : cases) {
        // Sampling starts from a new rest pose for each case, so nodes the clip doesn't move, such
        // as the tip, stand at rest and nothing carries over from the case before.
        auto pose = engine::anim::restPose(m);
        engine::anim::sampleClip(swing, c.t, pose);
        Quat want = Quat::axisAngle({0, 0, 1}, -c.handDegrees);
        Quat got = pose[hand].rotation;
        // A quaternion and its negative are the same rotation, so the parts can't be compared one
        // by one. The absolute dot product is 1 exactly when both turn alike.
        float d = std::fabs(got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w);
        EXPECT_NEAR(d, 1, 1e-4) << "t " << c.t;
        EXPECT_FLOAT_EQ(pose[arm].position.x, c.armX) << "t " << c.t;
        // The tip rides on the hand: 1 up the arm, then 1 along the turned hand.
        auto space = engine::anim::modelSpace(m, pose);
        // At 0.5 s the hand is at 45 degrees and the arm at x -2, so the tip belongs at (-2 +
        // 0.707, 1 + 0.707, 0). The sine is added because turning by -45 degrees about z leans the
        // y axis towards +x.
        float a = c.handDegrees * 3.14159265f / 180;
        near(space[tip].position, {c.armX + std::sin(a), 1 + std::cos(a), 0}, "tip");
    }
}

TEST(ModelFile, BadFilesAreRefusedNamingTheFileAndTheFault) {
    TempDir dir;
    // The stream closes when the lambda returns, so the bytes are on disk before the loader opens
    // the path it hands back.
    auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(dir.path / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir.path / name;
    };
    const auto whole = armModel().bytes();
    // One joint over the limit, the smallest count that must be refused.
    Glb tooMany = armModel(engine::anim::kMaxJoints + 1);
    Glb fiveWeights = armModel();
    // The second set of joints and weights points at accessors the file already has, so the data
    // can be read and the number of weights is the fault under test.
    fiveWeights.doc["meshes"][0]["primitives"][0]["attributes"]["JOINTS_1"] = 2;
    fiveWeights.doc["meshes"][0]["primitives"][0]["attributes"]["WEIGHTS_1"] = 3;
    Glb badIndex = armModel();
    badIndex.doc["accessors"][4]["count"] = 7;  // reads past its view
    Glb cycle = armModel();
    // Node 2 is the arm, so naming it as a child of node 3 makes the chain of parents run in a
    // ring with no root to start from.
    cycle.doc["nodes"][3]["children"] = {2};
    std::vector<std::uint8_t> garbledJson = whole;
    // A GLB has a 12-byte header and an 8-byte chunk header, so the JSON text starts at byte 20.
    // Byte 22 spoils the text but leaves the lengths intact, and the fault has to be found by the
    // JSON parser.
    garbledJson[22] = '!';
    // The sizes pick the check that is reached: 10 bytes are fewer than the header's 12, while 40
    // letters are enough for a header and fail on its magic number instead.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* fault;
    } cases[] = {
        {"truncated.glb", std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)),
         "malformed"},
        {"tiny.glb", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 10), "too short"},
        {"text.glb", std::vector<std::uint8_t>(40, 'x'), "not a glTF binary"},
        {"garbled.glb", garbledJson, "malformed"},
        {"joints.glb", tooMany.bytes(), "49 joints, over the limit of 48"},
        {"weights.glb", fiveWeights.bytes(), "more than 4 weights a vertex"},
        {"index.glb", badIndex.bytes(), "runs past its buffer"},
        {"cycle.glb", cycle.bytes(), "cycle"},
    };
    for (const auto& c : cases) {
        auto file = write(c.name, c.bytes);
        try {
            ModelAsset::load(file);
            // Reached when load returns without throwing. An exception of another type isn't
            // caught here and fails the test too.
            ADD_FAILURE() << c.name << " was read";
        } catch (const ModelError& e) {
            std::string m = e.what();
            // The message must hold the full path and not just the name, so that the log alone
            // leads to the file.
            EXPECT_NE(m.find(file.string()), std::string::npos) << m;
            EXPECT_NE(m.find(c.fault), std::string::npos) << c.name << ": " << m;
        }
    }
    EXPECT_THROW(ModelAsset::load(dir.path / "absent.glb"), ModelError);
}

// A world whose content has models/arm.glb, and an object with a Marker and a Model.
struct ModelWorld : ::testing::Test {
    // Members are destroyed in reverse order: the log capture goes before the world it listens to,
    // and the folder goes last, when nothing reads from it any more.
    TempDir dir;
    std::unique_ptr<testkit::TestWorld> t;
    std::unique_ptr<engine::LogCapture> log;

    void SetUp() override {
        armModel().write(dir.path / "models" / "arm.glb");
        t = std::make_unique<testkit::TestWorld>(dir.path.string());
        t->world.types().of<Marker>();
        engine::anim::AnimationSystem::of(t->world);
        // The capture starts last, so errors() counts what the test itself causes and not lines
        // logged while the world was set up.
        log = std::make_unique<engine::LogCapture>(t->world.log());
    }
    // The object is kept inactive until the asset, clip and events are set, so the Model starts
    // with all of them in place. The world owns the object; callers get a reference to its
    // component.
    Model& model(const char* asset, const char* clip, std::vector<engine::anim::ModelEvent> events = {}) {
        engine::SceneObject& o = t->world.create("soldier");
        o.setActive(false);
        o.add<Marker>();
        auto& m = o.add<Model>();
        m.asset = asset;
        m.clipName = clip;
        m.events = std::move(events);
        o.setActive(true);
        return m;
    }
    // Messages come back in the order they were logged, which the tests rely on when they look at
    // them by index.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& l : log->lines())
            if (l.level == engine::LogLevel::Error) out.push_back(l.message);
        return out;
    }
    // A frame is 0.02 s, so 25 frames are half a second and a mark such as "half@25" stands for
    // 0.5 s.
    void frames(int n) { t->frames(n, 1.0 / 50); }
};

engine::anim::ModelEvent event(const char* clip, double time, const char* label) {
    engine::anim::ModelEvent e;
    e.clip = clip;
    e.event.time = time;
    e.event.operation = "Mark";
    e.event.arg = engine::Arg::of(std::string(label));
    return e;
}

TEST_F(ModelWorld, EventsFireByClipTimeEveryLoopAndOnlyForTheirClip) {
    // The second event belongs to a clip that isn't played here. Its time, 0, is passed on each
    // loop of "swing", so a mark "other" would show that events ignore their clip.
    model("arm", "swing", {event("swing", 0.5, "half"), event("still", 0, "other")});
    frames(125);  // 2.5 s of a looping 1 s clip: its event at 0.5, 1.5, 2.5 s
    EXPECT_EQ(t->journal.lines, (Lines{"half@25", "half@75", "half@125"}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ModelWorld, PlayOnceGoesBackToTheLoopAndPlayAndHoldStays) {
    Model& m = model("arm", "swing", {event("still", 0.5, "end")});
    frames(10);
    // The change of clip shows at once, before another frame has run; the pose is what takes time
    // to follow.
    m.PlayOnce("still");
    EXPECT_EQ(m.playing, "still");
    EXPECT_TRUE(m.fading()) << "changes blend";
    frames(25);
    // "still" starts after frame 10 and lasts 0.5 s, or 25 frames, so an event right at its end
    // falls on frame 35 and must fire before the loop comes back.
    EXPECT_EQ(t->journal.lines, (Lines{"end@35"}));
    EXPECT_EQ(m.playing, "swing") << "back to the clip that looped";
    m.PlayAndHold("still");
    // Two seconds, four times the clip's length, so a return to the loop would have happened by
    // now.
    frames(100);
    EXPECT_EQ(m.playing, "still") << "a held clip stays";
    auto space = engine::anim::modelSpace(*m.model(), m.pose());
    // The x of 3 in the file is mirrored to -3. An exact match also shows that nothing of "swing"
    // is still blended in.
    EXPECT_FLOAT_EQ(space[static_cast<std::size_t>(m.model()->node("arm"))].position.x, -3) << "its last pose";
    EXPECT_TRUE(errors().empty());
}

TEST_F(ModelWorld, AHiddenNodeTakesEverythingBelowItAndTheListCanChange) {
    Model& m = model("arm", "swing");
    const auto& asset = *m.model();
    // Asks the component again on each call, since the cases change its hidden list while it plays
    // and no frame runs in between.
    auto shown = [&](const char* n) { return m.shownNodes()[static_cast<std::size_t>(asset.node(n))]; };
    struct Case {
        std::vector<std::string> hidden;
        bool arm, hand, tip, skin;
    };
    // "skin" is a node beside the arm and not below it, so hiding the arm leaves it shown although
    // its vertices follow the arm's joints. A name the model lacks hides nothing and, as the last
    // check shows, logs no error.
    const Case cases[] = {
        {{}, true, true, true, true},         {{"hand"}, true, false, false, true},  // the tip hangs from the hand
        {{"arm"}, false, false, false, true}, {{"tip", "no such node"}, true, true, false, true},
        {{"skin"}, true, true, true, false},
    };
    for (const Case& c : cases) {
        m.hidden = c.hidden;
        EXPECT_EQ(shown("arm"), c.arm);
        EXPECT_EQ(shown("hand"), c.hand);
        EXPECT_EQ(shown("tip"), c.tip);
        EXPECT_EQ(shown("skin"), c.skin);
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(ModelWorld, ACrossFadeBlendsFromTheOldPoseToTheNew) {
    Model& m = model("arm", "still");
    m.crossFade = 0.2f;
    frames(5);
    const std::size_t arm = static_cast<std::size_t>(m.model()->node("arm"));
    // The first clip has nothing to fade from: after 5 frames, only half a fade long, the pose is
    // already fully its own.
    EXPECT_FLOAT_EQ(m.pose()[arm].position.x, -3);
    m.Play("swing");  // the arm at x 0 for the first half second
    frames(5);        // halfway through the fade
    // The fade takes 0.2 s, or 10 frames. After 5 of them the arm is midway between -3 and 0.
    EXPECT_NEAR(m.pose()[arm].position.x, -1.5f, 0.01f);
    // This makes 15 frames since Play, or 0.3 s: past the fade but still before the arm's jump at
    // 0.5 s, so x must be exactly 0.
    frames(10);
    EXPECT_FALSE(m.fading());
    EXPECT_FLOAT_EQ(m.pose()[arm].position.x, 0);
}

TEST_F(ModelWorld, AnUnknownClipOrABadFileIsOneLineAndTheGameGoesOn) {
    Model& m = model("arm", "swing");
    m.Play("dance");
    // Asked twice on purpose: the count of three errors below leaves room for just one line about
    // "dance".
    m.Play("dance");
    EXPECT_EQ(m.playing, "swing") << "the pose stays";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // next line asks for it.
    std::ofstream(dir.path / "models" / "broken.glb") << "glTF but not really";
    Model& broken = model("broken", "idle");
    Model& absent = model("absent", "idle");
    // Several frames run with both models missing, to show that the failure isn't logged again
    // each frame.
    frames(3);
    EXPECT_EQ(broken.model(), nullptr);
    EXPECT_EQ(absent.model(), nullptr);
    auto e = errors();
    ASSERT_EQ(e.size(), 3u) << ::testing::PrintToString(e);
    // The order follows the calls above: the unknown clip, then the broken file, then the absent
    // one. The first message also lists the clips there are, so a misspelt name can be put right
    // from the log.
    EXPECT_NE(e[0].find("has no clip 'dance' (clips: swing, still)"), std::string::npos) << e[0];
    EXPECT_NE(e[1].find("broken.glb"), std::string::npos) << e[1];
    EXPECT_NE(e[2].find("absent.glb: no such file"), std::string::npos) << e[2];
}

TEST_F(ModelWorld, TheSceneCheckNamesAModelNoFileProvides) {
    std::ofstream(dir.path / "scenes" / "Yard.json")
        << R"({"objects": [{"name": "Guard", "components": [{"kind": "Model", "fields": {"asset": "nobody"}}]}]})";
    engine::SceneFiles files(dir.path, t->world.types());
    try {
        files.loadScene("Yard");
        ADD_FAILURE() << "the scene loaded";
    } catch (const engine::SceneError& e) {
        std::string m = e.what();
        // Together these lead from the scene to the object, the field and the file that was looked
        // for.
        for (const char* part : {"Yard.json", "Guard", "Model.asset", "nobody.glb"})
            EXPECT_NE(m.find(part), std::string::npos) << part << " in " << m;
    }
    std::ofstream(dir.path / "scenes" / "Ok.json")
        << R"({"objects": [{"name": "Guard", "components": [{"kind": "Model", "fields": {"asset": "arm"}}]}]})";
    // The same scene but for its asset, which SetUp wrote, so the refusal above comes from the
    // model's name and not from the scene's form.
    EXPECT_NO_THROW(files.loadScene("Ok"));
}

}  // namespace
}  // namespace animtest
