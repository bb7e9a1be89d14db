#pragma once
// A model read from a glTF 2.0 binary (content/models/NAME.glb) into plain data: node
// hierarchy, meshes, materials, one embedded picture per texture, skins and clips. No GL:
// headless runs read the same file for clip lengths and node positions, and the renderer
// uploads what it draws.
//
// glTF is right-handed and the engine left-handed (both +Y up, +Z forward): the loader
// mirrors x everywhere (positions, normals, rotations, bind matrices, clips) and turns
// the winding round, so nothing downstream knows the difference. Texture v is turned to
// the engine's (v grows upwards on meshes).
//
// Refused with ModelError naming the file and the fault: a missing, truncated or malformed
// file, a skin of more than kMaxJoints joints, a second set of joints/weights (more than
// four weights a vertex), indices past the vertices, accessors that do not fit.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math.hpp"

namespace engine::anim {

struct ModelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the skinning shader holds: one matrix a joint.
inline constexpr int kMaxJoints = 48;

struct Transform {
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
};

struct ModelNode {
    std::string name;
    int parent = -1;  // nodes come parents first
    Transform rest;
    int mesh = -1;
    int skin = -1;
};

struct ModelPrimitive {
    std::vector<float> positions;  // xyz
    std::vector<float> normals;    // xyz (made flat per face when the file has none)
    std::vector<float> uvs;        // uv, v up; empty when the file has none
    std::vector<float> colors;     // rgba; empty when the file has none
    std::vector<float> joints;     // four joint slots a vertex (indices into the skin's joints)
    std::vector<float> weights;    // four weights a vertex, summing to 1
    std::vector<std::uint32_t> indices;
    int material = -1;
    Vec3 boundsMin{}, boundsMax{};
};

struct ModelMesh {
    std::vector<ModelPrimitive> primitives;
};

struct ModelImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // top row first
};

struct ModelMaterial {
    std::string name;
    Color baseColor{1, 1, 1, 1};
    int image = -1;  // into ModelAsset::images
    Color emissive{0, 0, 0, 1};
    bool blend = false;  // alpha mode BLEND: drawn translucent
    // A surface picture (concrete, brick...) that repeats across the mesh and is read per
    // pixel, told by its sampler's smooth magnification; a palette is sampled NEAREST.
    bool tiled = false;
};

struct ModelSkin {
    std::vector<int> joints;                         // node indices
    std::vector<std::array<float, 16>> inverseBind;  // column-major, one a joint
};

struct ModelChannel {
    enum class Path { Translation, Rotation, Scale };
    int node = 0;
    Path path = Path::Translation;
    bool step = false;  // STEP: hold each key; else LINEAR (rotations slerp)
    std::vector<float> times;
    std::vector<float> values;  // 3 or 4 floats a key
};

struct ModelClip {
    std::string name;
    double length = 0;
    std::vector<ModelChannel> channels;
};

struct ModelAsset {
    std::string name;  // the file, for messages
    std::vector<ModelNode> nodes;
    std::vector<ModelMesh> meshes;
    std::vector<ModelMaterial> materials;
    std::vector<ModelImage> images;
    std::vector<ModelSkin> skins;
    std::vector<ModelClip> clips;
    int triangles = 0;

    const ModelClip* clip(std::string_view name) const;
    int node(std::string_view name) const;  // -1 when none
    std::vector<std::string> clipNames() const;

    // Throws ModelError naming the file and the fault.
    static ModelAsset load(const std::filesystem::path& file);
    static ModelAsset parse(const std::vector<std::uint8_t>& bytes, const std::string& name);
};

using ModelPtr = std::shared_ptr<const ModelAsset>;

// A pose: one local transform a node, the rest pose where no clip moves it.
using Pose = std::vector<Transform>;

Quat slerp(Quat a, Quat b, float t);
// The clip's local transforms at time t (clamped to its length) over `pose`.
void sampleClip(const ModelClip& clip, double t, Pose& pose);
// a towards b by w per node (positions and scales linearly, rotations by slerp).
void blendPoses(Pose& a, const Pose& b, float w);
Pose restPose(const ModelAsset& model);
// Each node's transform in the model's space (parents first).
std::vector<Transform> modelSpace(const ModelAsset& model, const Pose& pose);

}  // namespace engine::anim
