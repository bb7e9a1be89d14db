// The Bullet shape of each collider kind, and the same shape as triangles for navigation.
// Scale is baked into the shapes (they are rebuilt when it changes), so a sphere stays a
// sphere under uneven scale, and the triangles match what bodies collide with.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/physics/bullet_glue.hpp"

namespace engine::physics {

using detail::absScale;
using detail::ShapeBuild;
using detail::toBt;

namespace {

// Floor for radii and for the box's half extents in buildShape, so a zero size or scale still
// gives Bullet a shape with some thickness.
constexpr float kMinExtent = 1e-4f;
constexpr int kSegments = 16;  // around the axis of round shapes
constexpr int kRings = 8;      // pole to pole

float maxOf(Vec3 v) { return std::max({v.x, v.y, v.z}); }

// A surface of revolution about y from a profile, top pole to bottom pole: (radius, y)
// pairs, the first and last with radius 0. Counter-clockwise seen from outside.
void appendLathe(TriangleMesh& out, const std::vector<std::pair<float, float>>& profile) {
    // Indices are offset by the vertices already present, so several shapes can be appended to one
    // mesh.
    const int base = static_cast<int>(out.vertices.size());
    // The two poles become single vertices and only the points between them become rings. A
    // sphere's 9 profile points give 7 rings, so 2 + 7 * 16 = 114 vertices.
    const int rings = static_cast<int>(profile.size()) - 2;
    out.vertices.push_back({0, profile.front().second, 0});
    for (int r = 1; r <= rings; ++r) {
        auto [rho, y] = profile[static_cast<std::size_t>(r)];
        for (int s = 0; s < kSegments; ++s) {
            float phi = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / kSegments;
            out.vertices.push_back({rho * std::cos(phi), y, rho * std::sin(phi)});
        }
    }
    out.vertices.push_back({0, profile.back().second, 0});
    const int top = base, bottom = base + 1 + rings * kSegments;
    // Rings count from 1 because the top pole sits at base. The modulo joins the last segment to
    // the first: s = 16 gives vertex 0 of the ring again, so no seam vertices are needed.
    auto ring = [&](int r, int s) { return base + 1 + (r - 1) * kSegments + (s % kSegments); };
    auto tri = [&](int a, int b, int c) { out.indices.insert(out.indices.end(), {a, b, c}); };
    for (int s = 0; s < kSegments; ++s) {
        // The cap triangles run s + 1 then s at the top, but s then s + 1 at the bottom; swapping
        // either order would turn that cap inside out.
        tri(top, ring(1, s + 1), ring(1, s));
        for (int r = 1; r < rings; ++r) {
            tri(ring(r, s), ring(r + 1, s + 1), ring(r + 1, s));
            tri(ring(r, s), ring(r, s + 1), ring(r + 1, s + 1));
        }
        tri(bottom, ring(rings, s), ring(rings, s + 1));
    }
}

// A hemisphere-capped profile; halfCylinder 0 gives a sphere.
std::vector<std::pair<float, float>> roundProfile(float radius, float halfCylinder) {
    std::vector<std::pair<float, float>> p;
    for (int i = 0; i <= kRings / 2; ++i) {
        float t = std::numbers::pi_v<float> * 0.5f * static_cast<float>(i) / (kRings / 2);
        // The angle t runs from the pole (radius 0) to the equator (full radius) in four steps,
        // and the second loop runs from the equator down to the lower pole. Each half is shifted
        // by halfCylinder, so the two equator points of a capsule span its straight side.
        p.emplace_back(radius * std::sin(t), halfCylinder + radius * std::cos(t));
    }
    // With no cylinder both loops produce the equator at the same height, and keeping both would
    // add a band of triangles with no area. The exact comparison works because a sphere passes a
    // literal 0 and capsuleDims yields exactly 0 when the height is clamped to 2 * r.
    if (halfCylinder == 0) p.pop_back();  // one equator ring for a sphere
    for (int i = 0; i <= kRings / 2; ++i) {
        float t = std::numbers::pi_v<float> * 0.5f * static_cast<float>(i) / (kRings / 2);
        p.emplace_back(radius * std::cos(t), -halfCylinder - radius * std::sin(t));
    }
    // In floating point the cosine of a quarter turn is not exactly 0, so the poles are pinned to
    // the axis as appendLathe expects.
    p.front().first = 0;
    p.back().first = 0;
    return p;
}

struct CapsuleDims {
    float radius, halfCylinder;
};
// The wider of x and z scales the radius, since a capsule has to stay round, and y scales the full
// height, caps included. Radius 0.5 and height 2 under scale (1, 2, 3) give r = 1.5, h = 4 and
// halfCylinder = 0.5. A height below the diameter is raised to it, which leaves a sphere.
CapsuleDims capsuleDims(float radius, float height, Vec3 scale) {
    Vec3 s = absScale(scale);
    float r = std::max(kMinExtent, radius * std::max(s.x, s.z));
    float h = std::max(2 * r, height * s.y);
    return {r, (h - 2 * r) * 0.5f};
}

}  // namespace

// --- Box ---------------------------------------------------------------------------

bool BoxCollider::buildShape(ShapeBuild& out, Vec3 scale) const {
    Vec3 half = Vec3::scaled(absScale(size), absScale(scale)) * 0.5f;
    half = {std::max(half.x, kMinExtent), std::max(half.y, kMinExtent), std::max(half.z, kMinExtent)};
    auto box = std::make_unique<btBoxShape>(toBt(half));
    // Bullet keeps its margin inside the box; a thin box needs a thinner one.
    box->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.5f));
    out.shape = std::move(box);
    return true;
}

ShapeParams BoxCollider::shapeParams() const { return {center.x, center.y, center.z, size.x, size.y, size.z, 0, 0}; }

void BoxCollider::appendShapeTriangles(TriangleMesh& out, Vec3 scale) const {
    Vec3 h = Vec3::scaled(absScale(size), absScale(scale)) * 0.5f;
    const int b = static_cast<int>(out.vertices.size());
    // Bits 0, 1 and 2 of the corner number pick the positive side on x, y and z, so corner 5 is
    // (+x, -y, +z). kFaces relies on this numbering.
    for (int i = 0; i < 8; ++i) out.vertices.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
    // Faces as corner bits, counter-clockwise seen from outside.
    static constexpr int kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                         {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    // Each quad is split along its first diagonal, into corners 0, 1, 2 and 0, 2, 3, which keeps
    // the winding of the face.
    for (auto& f : kFaces)
        out.indices.insert(out.indices.end(), {b + f[0], b + f[1], b + f[2], b + f[0], b + f[2], b + f[3]});
}

// --- Sphere ------------------------------------------------------------------------

bool SphereCollider::buildShape(ShapeBuild& out, Vec3 scale) const {
    // The largest axis scale wins: radius 0.5 under scale (1, 3, 2) becomes 1.5.
    // appendShapeTriangles uses the same formula and has to change with it.
    out.shape = std::make_unique<btSphereShape>(std::max(kMinExtent, std::fabs(radius) * maxOf(absScale(scale))));
    return true;
}

ShapeParams SphereCollider::shapeParams() const { return {center.x, center.y, center.z, radius, 0, 0, 0, 0}; }

void SphereCollider::appendShapeTriangles(TriangleMesh& out, Vec3 scale) const {
    appendLathe(out, roundProfile(std::max(kMinExtent, std::fabs(radius) * maxOf(absScale(scale))), 0));
}

// --- Capsule -----------------------------------------------------------------------

bool CapsuleCollider::buildShape(ShapeBuild& out, Vec3 scale) const {
    auto d = capsuleDims(std::fabs(radius), std::fabs(height), scale);
    // Bullet takes the distance between the cap centres here, not the full height, so the caps add
    // another 2 * radius.
    out.shape = std::make_unique<btCapsuleShape>(d.radius, 2 * d.halfCylinder);
    return true;
}

ShapeParams CapsuleCollider::shapeParams() const { return {center.x, center.y, center.z, radius, height, 0, 0, 0}; }

void CapsuleCollider::appendShapeTriangles(TriangleMesh& out, Vec3 scale) const {
    auto d = capsuleDims(std::fabs(radius), std::fabs(height), scale);
    appendLathe(out, roundProfile(d.radius, d.halfCylinder));
}

// --- Mesh --------------------------------------------------------------------------

bool MeshCollider::buildShape(ShapeBuild& out, Vec3 scale) const {
    // Everything is checked before any geometry is written, because Bullet follows the indices
    // without checking them. On failure the reason goes into out.error and no shape is made.
    if (indices.empty() || indices.size() % 3 != 0) {
        out.error = "needs three indices per triangle and at least one triangle";
        return false;
    }
    for (int i : indices)
        if (i < 0 || static_cast<std::size_t>(i) >= vertices.size()) {
            out.error = "index " + std::to_string(i) + " names no vertex";
            return false;
        }
    out.vertices.clear();
    out.vertices.reserve(vertices.size() * 3);
    for (Vec3 v : vertices) {
        // The scale keeps its sign here, so a negative axis mirrors the mesh.
        Vec3 p = Vec3::scaled(v, scale);
        out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
    }
    out.indices = indices;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(indices.size() / 3);
    // Bullet stores these pointers and does not copy the arrays, so out.vertices and out.indices
    // must not be resized or freed while the shape is in use.
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(out.indices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(out.vertices.data());
    part.m_vertexStride = 3 * sizeof(btScalar);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    out.meshArray = std::make_unique<btTriangleIndexVertexArray>();
    out.meshArray->addIndexedMesh(part, PHY_INTEGER);
    // The shape holds a plain pointer to meshArray, which therefore has to outlive it. The flag
    // turns on quantized bounds in the tree, which take less memory.
    out.shape = std::make_unique<btBvhTriangleMeshShape>(out.meshArray.get(), true);
    return true;
}

// Stands for the geometry by its two counts and version_, not by its contents: moving a vertex
// leaves the counts alone, so only a new version_ changes the result.
ShapeParams MeshCollider::shapeParams() const {
    return {center.x,
            center.y,
            center.z,
            static_cast<float>(vertices.size()),
            static_cast<float>(indices.size()),
            static_cast<float>(version_),
            0,
            0};
}

void MeshCollider::appendShapeTriangles(TriangleMesh& out, Vec3 scale) const {
    const int b = static_cast<int>(out.vertices.size());
    for (Vec3 v : vertices) out.vertices.push_back(Vec3::scaled(v, scale));
    // A mirroring scale turns the winding inside out; turn it back.
    const bool mirrored = scale.x * scale.y * scale.z < 0;
    // The bound skips an incomplete triangle at the end. Swapping two corners reverses the
    // winding, which one or three negative axes call for; two negative axes amount to a rotation
    // and have a positive product.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        int a = indices[i], c1 = indices[i + 1], c2 = indices[i + 2];
        if (mirrored) std::swap(c1, c2);
        out.indices.insert(out.indices.end(), {b + a, b + c1, b + c2});
    }
}

}  // namespace engine::physics
