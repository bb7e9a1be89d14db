#pragma once
// Small glTF binaries made in the tests, so the loader is tried on exactly the faults
// each case needs without Blender: an arm of two joints with a skinned quad and a clip.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

namespace animtest {

struct Glb {
    nlohmann::json doc;
    std::vector<std::uint8_t> bin;

    // A view over new bytes in the binary chunk; returns the accessor's index.
    int accessor(const std::vector<float>& values, const char* type, int count);
    int indices(const std::vector<std::uint16_t>& values);
    std::vector<std::uint8_t> bytes() const;
    void write(const std::filesystem::path& file) const;
};

// Nodes: "arm" (root, joint 0) > "hand" (joint 1, at y = 1) > "tip" (at y = 1); a mesh
// node "skin" with a quad: two vertices on each joint. Clips: "swing" (1 s; the hand turns
// 0 to 90 degrees about z, linear; arm moves x 0 then 2 at 0.5 s, step) and "still"
// (0.5 s, one key).
Glb armModel(int jointCount = 2);

}  // namespace animtest
