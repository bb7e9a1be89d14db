#pragma once
// What both navigation meshes share: the check of what they are asked to build from, and
// the exact height of the ground under a point (their surfaces are only true to a cell,
// which shows as agents floating over the floor). Private to engine/nav.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/geometry.hpp"
#include "engine/math.hpp"
#include "engine/nav/nav_mesh.hpp"

namespace engine::nav {

// Why a mesh cannot be built from these settings and triangles; empty when it can be tried.
inline std::string buildInputFault(const TriangleMesh& geometry, const NavMeshSettings& s) {
    if (!(s.cellSize > 0 && s.cellHeight > 0 && s.agentRadius >= 0 && s.agentHeight > 0 && s.agentClimb >= 0 &&
          s.tileCells >= 8))
        return "settings out of range";
    if (geometry.indices.size() % 3 != 0) return "triangle indices are not a multiple of three";
    const int vertexCount = static_cast<int>(geometry.vertices.size());
    for (std::size_t i = 0; i < geometry.indices.size(); ++i) {
        const int v = geometry.indices[i];
        if (v < 0 || v >= vertexCount)
            return "triangle " + std::to_string(i / 3) + " names vertex " + std::to_string(v) + " of " +
                   std::to_string(vertexCount);
    }
    if (geometry.indices.empty()) return "no geometry";
    return "";
}

// The walkable source triangles on a coarse grid.
class Ground {
public:
    // areas: non-zero for a walkable triangle; triBounds: min x, min z, max x, max z of each.
    void build(const std::vector<Vec3>& vertices, const std::vector<int>& tris, const std::vector<unsigned char>& areas,
               const std::vector<float>& triBounds) {
        corners_.clear();
        start_.clear();
        items_.clear();
        std::vector<std::size_t> walkable;
        float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
        for (std::size_t t = 0; t < areas.size(); ++t) {
            if (areas[t] == 0) continue;
            const float* b = &triBounds[t * 4];
            if (walkable.empty()) {
                minX = b[0], minZ = b[1], maxX = b[2], maxZ = b[3];
            } else {
                minX = std::min(minX, b[0]), minZ = std::min(minZ, b[1]);
                maxX = std::max(maxX, b[2]), maxZ = std::max(maxZ, b[3]);
            }
            walkable.push_back(t);
            for (int k = 0; k < 3; ++k) corners_.push_back(vertices[static_cast<std::size_t>(tris[t * 3 + k])]);
        }
        if (walkable.empty()) return;
        // About 2 m cells, coarser for huge levels so the grid stays small.
        cell_ = std::max({2.0f, (maxX - minX) / 512.0f, (maxZ - minZ) / 512.0f});
        minX_ = minX;
        minZ_ = minZ;
        w_ = static_cast<int>((maxX - minX) / cell_) + 1;
        h_ = static_cast<int>((maxZ - minZ) / cell_) + 1;
        start_.assign(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_) + 1, 0);
        auto cellsOf = [&](std::size_t t, auto&& visit) {
            const float* b = &triBounds[t * 4];
            int x0 = cellX(b[0]), x1 = cellX(b[2]), z0 = cellZ(b[1]), z1 = cellZ(b[3]);
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x)
                    visit(static_cast<std::size_t>(z) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x));
        };
        for (std::size_t t : walkable) cellsOf(t, [&](std::size_t c) { ++start_[c + 1]; });
        for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        items_.resize(static_cast<std::size_t>(start_.back()));
        std::vector<int> fill(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < walkable.size(); ++i)
            cellsOf(walkable[i],
                    [&](std::size_t c) { items_[static_cast<std::size_t>(fill[c]++)] = static_cast<int>(i); });
    }

    // The height of the highest walkable triangle under (x, z) that lies within [lo, hi].
    bool heightAt(float x, float z, float lo, float hi, float& out) const {
        if (start_.empty() || x < minX_ || z < minZ_) return false;
        int cx = cellX(x), cz = cellZ(z);
        if (cx >= w_ || cz >= h_) return false;
        std::size_t c = static_cast<std::size_t>(cz) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(cx);
        bool found = false;
        for (int k = start_[c]; k < start_[c + 1]; ++k) {
            const Vec3* v = &corners_[static_cast<std::size_t>(items_[static_cast<std::size_t>(k)]) * 3];
            const Vec3 a = v[0], b = v[1], cc = v[2];
            float d = (b.z - cc.z) * (a.x - cc.x) + (cc.x - b.x) * (a.z - cc.z);
            if (std::fabs(d) < 1e-12f) continue;
            float l1 = ((b.z - cc.z) * (x - cc.x) + (cc.x - b.x) * (z - cc.z)) / d;
            float l2 = ((cc.z - a.z) * (x - cc.x) + (a.x - cc.x) * (z - cc.z)) / d;
            float l3 = 1.0f - l1 - l2;
            constexpr float kEdge = -1e-5f;
            if (l1 < kEdge || l2 < kEdge || l3 < kEdge) continue;
            float y = l1 * a.y + l2 * b.y + l3 * cc.y;
            if (y < lo || y > hi || (found && y <= out)) continue;
            out = y;
            found = true;
        }
        return found;
    }

private:
    int cellX(float x) const { return std::clamp(static_cast<int>((x - minX_) / cell_), 0, std::max(0, w_ - 1)); }
    int cellZ(float z) const { return std::clamp(static_cast<int>((z - minZ_) / cell_), 0, std::max(0, h_ - 1)); }

    float cell_ = 2, minX_ = 0, minZ_ = 0;
    int w_ = 0, h_ = 0;
    std::vector<Vec3> corners_;  // three per walkable triangle
    std::vector<int> start_, items_;
};

}  // namespace engine::nav
