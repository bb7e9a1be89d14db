/*
 * Assembles small binary glTF models in memory for tests. A call to accessor or indices appends
 * raw numbers to one shared binary buffer, records them in the JSON document, and returns the
 * index by which later JSON refers to them. bytes joins document and buffer into one container,
 * which write puts on disk. armModel uses the first two to describe a skinned quad with two
 * animations.
 */
#include "tests/engine/anim/glb_kit.hpp"

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace animtest {

namespace {
// Appends bytes until the size is a multiple of 4: 6 grows to 8, and 8 stays.
void pad(std::vector<std::uint8_t>& b, std::uint8_t with) {
    while (b.size() % 4) b.push_back(with);
}
}  // namespace

// `count` is the number of elements, not of floats: four VEC3 positions are 12 values and take 48
// bytes. The caller must keep it in step with `values` and `type`.
int Glb::accessor(const std::vector<float>& values, const char* type, int count) {
    pad(bin, 0);
    std::size_t offset = bin.size();
    bin.resize(offset + values.size() * 4);
    std::memcpy(bin.data() + offset, values.data(), values.size() * 4);
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", values.size() * 4}});
    doc["accessors"].push_back(
        {{"bufferView", doc["bufferViews"].size() - 1}, {"componentType", 5126}, {"count", count}, {"type", type}});
    return static_cast<int>(doc["accessors"].size() - 1);
}

int Glb::indices(const std::vector<std::uint16_t>& values) {
    pad(bin, 0);
    std::size_t offset = bin.size();
    bin.resize(offset + values.size() * 2);
    std::memcpy(bin.data() + offset, values.data(), values.size() * 2);
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", values.size() * 2}});
    doc["accessors"].push_back({{"bufferView", doc["bufferViews"].size() - 1},
                                {"componentType", 5123},
                                {"count", values.size()},
                                {"type", "SCALAR"}});
    return static_cast<int>(doc["accessors"].size() - 1);
}

// Works on copies, so the model can still be extended and written again. Both parts are padded
// before their lengths are taken, since the lengths must include the padding: spaces for the text,
// which JSON ignores at the end, and zeros for the binary part.
std::vector<std::uint8_t> Glb::bytes() const {
    nlohmann::json d = doc;
    std::vector<std::uint8_t> b = bin;
    pad(b, 0);
    d["buffers"] = nlohmann::json::array({{{"byteLength", b.size()}}});
    std::string text = d.dump();
    while (text.size() % 4) text.push_back(' ');
    std::vector<std::uint8_t> out;
    // Writes the least significant byte first, whatever the host's own order: 2 becomes 2, 0, 0,
    // 0.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    for (char c : std::string("glTF")) out.push_back(static_cast<std::uint8_t>(c));
    u32(2);
    // Total size: a 12-byte header, then an 8-byte head before each of the two parts.
    u32(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + b.size()));
    u32(static_cast<std::uint32_t>(text.size()));
    u32(0x4E4F534Au);  // JSON
    out.insert(out.end(), text.begin(), text.end());
    u32(static_cast<std::uint32_t>(b.size()));
    u32(0x004E4942u);  // BIN
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

void Glb::write(const std::filesystem::path& file) const {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    auto b = bytes();
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The vertices refer to joints 0 and 1, so `jointCount` must be at least 2 for both to exist;
// higher values repeat the hand.
Glb armModel(int jointCount) {
    Glb g;
    g.doc = {{"asset", {{"version", "2.0"}}},
             {"scene", 0},
             {"accessors", nlohmann::json::array()},
             {"bufferViews", nlohmann::json::array()}};
    // A quad from y 0 to 2 at x 1: the bottom pair on the arm, the top pair on the hand.
    int pos = g.accessor({1, 0, 0, 1, 0, 1, 1, 2, 0, 1, 2, 1}, "VEC3", 4);
    int uv = g.accessor({0, 0, 1, 0, 0, 0.25f, 1, 0.25f}, "VEC2", 4);
    int joints = g.accessor({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 4);
    int weights = g.accessor({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 4);
    int idx = g.indices({0, 1, 2, 2, 1, 3});
    nlohmann::json attributes = {{"POSITION", pos}, {"TEXCOORD_0", uv}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}};
    nlohmann::json primitive = {{"attributes", attributes}, {"indices", idx}, {"material", 0}};
    nlohmann::json mesh = {{"name", "quad"}, {"primitives", nlohmann::json::array({primitive})}};
    g.doc["meshes"] = nlohmann::json::array({mesh});
    g.doc["materials"] = {{{"name", "glow"},
                           {"pbrMetallicRoughness", {{"baseColorFactor", {0.5, 0.25, 1, 1}}}},
                           {"emissiveFactor", {1, 0.5, 0}}}};
    // Children listed after their parents' indices would make order trivial: put the root last.
    g.doc["nodes"] = {{{"name", "hand"}, {"translation", {0, 1, 0}}, {"children", {3}}},
                      {{"name", "skin"}, {"mesh", 0}, {"skin", 0}},
                      {{"name", "arm"}, {"children", {0}}},
                      {{"name", "tip"}, {"translation", {0, 1, 0}}}};
    std::vector<float> ibm;
    nlohmann::json jointList = nlohmann::json::array();
    for (int j = 0; j < jointCount; ++j) {
        // The matrix undoes the joint's rest position: a hand vertex at y 2 becomes y 1 in the
        // hand's own space.
        float y = j == 0 ? 0.0f : -1.0f;  // the arm at the origin, the hand 1 up (and spare joints like it)
        ibm.insert(ibm.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, y, 0, 1});
        jointList.push_back(j == 0 ? 2 : 0);
    }
    g.doc["skins"] = {
        {{"name", "rig"}, {"joints", jointList}, {"inverseBindMatrices", g.accessor(ibm, "MAT4", jointCount)}}};
    // About 0.7071, the sine and cosine of 45 degrees, which makes (0, 0, h, h) a quarter turn
    // about z.
    float h = std::sqrt(0.5f);
    int t1 = g.accessor({0, 1}, "SCALAR", 2);
    int r1 = g.accessor({0, 0, 0, 1, 0, 0, h, h}, "VEC4", 2);
    // With STEP the arm stays at 0 until 0.5 s and then jumps to x 2, with nothing in between.
    int t2 = g.accessor({0, 0.5f}, "SCALAR", 2);
    int p2 = g.accessor({0, 0, 0, 2, 0, 0}, "VEC3", 2);
    // One key and no interpolation named: an animation of a single pose, with the arm at x 3.
    int t3 = g.accessor({0.5f}, "SCALAR", 1);
    int p3 = g.accessor({3, 0, 0}, "VEC3", 1);
    g.doc["animations"] = {{{"name", "swing"},
                            {"samplers",
                             {{{"input", t1}, {"output", r1}, {"interpolation", "LINEAR"}},
                              {{"input", t2}, {"output", p2}, {"interpolation", "STEP"}}}},
                            {"channels",
                             {{{"sampler", 0}, {"target", {{"node", 0}, {"path", "rotation"}}}},
                              {{"sampler", 1}, {"target", {{"node", 2}, {"path", "translation"}}}}}}},
                           {{"name", "still"},
                            {"samplers", {{{"input", t3}, {"output", p3}}}},
                            {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "translation"}}}}}}}};
    return g;
}

}  // namespace animtest
