/*
 * Makes triangle meshes, either the built-in shapes or ones from a caller's arrays. The shapes go
 * through Builder, which appends vertices and turns each triangle to face outward; the round ones
 * are lists of rings, bottom to top, that revolve() joins into bands. meshFromArrays() instead
 * checks its input, keeps the caller's winding and fills in missing uvs and normals. Both ways
 * give a position, a normal and a uv for each vertex.
 */
#include "engine/render/mesh_data.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "engine/math.hpp"

namespace engine::render {

namespace {

// The one table behind primitiveName(), primitiveNamed() and primitiveNames(), so a new Primitive
// needs its entry here.
constexpr std::array<std::pair<Primitive, const char*>, 6> kNames = {{
    {Primitive::Box, "box"},
    {Primitive::Sphere, "sphere"},
    {Primitive::Capsule, "capsule"},
    {Primitive::Cylinder, "cylinder"},
    {Primitive::Plane, "plane"},
    {Primitive::Custom, "custom"},
}};

// Collects a mesh piece by piece; vertices come first, since triangle() looks up their positions
// by index.
struct Builder {
    MeshData mesh;

    // Returns the new vertex's index. The normal may have any length, as it is normalised here.
    std::uint32_t vertex(Vec3 p, Vec3 n, float u, float v) {
        auto i = static_cast<std::uint32_t>(mesh.vertexCount());
        mesh.positions.insert(mesh.positions.end(), {p.x, p.y, p.z});
        Vec3 un = n.normalized();
        mesh.normals.insert(mesh.normals.end(), {un.x, un.y, un.z});
        mesh.uvs.insert(mesh.uvs.end(), {u, v});
        return i;
    }
    // Emits the triangle so that it winds counter-clockwise about `outward`.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 outward) {
        auto p = [&](std::uint32_t i) {
            return Vec3{mesh.positions[i * 3], mesh.positions[i * 3 + 1], mesh.positions[i * 3 + 2]};
        };
        // Only the sign counts, so `outward` may be rough and of any length. Swapping two corners
        // reverses the winding.
        if (dot(cross(p(b) - p(a), p(c) - p(a)), outward) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    // Quad a b c d in order around its edge.
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, Vec3 outward) {
        // Splits along the diagonal a-c, so the corners must go around the edge and not cross
        // over.
        triangle(a, b, c, outward);
        triangle(a, c, d, outward);
    }
};

MeshData makeBox() {
    Builder b;
    // Each face: its normal and two axes spanning it.
    const std::array<std::array<Vec3, 3>, 6> faces = {{
        {Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}},
        {Vec3{-1, 0, 0}, Vec3{0, 0, -1}, Vec3{0, 1, 0}},
        {Vec3{0, 1, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}},
        {Vec3{0, -1, 0}, Vec3{1, 0, 0}, Vec3{0, 0, -1}},
        {Vec3{0, 0, 1}, Vec3{-1, 0, 0}, Vec3{0, 1, 0}},
        {Vec3{0, 0, -1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}},
    }};
    for (const auto& [n, u, v] : faces) {
        Vec3 c = n * 0.5f;
        // The signs pick the corner and also its uv: -1 gives 0 and 1 gives 1. Each face has its
        // own four vertices, 24 in all, which keeps the edges sharp.
        auto corner = [&, &n = n, &u = u, &v = v](float su, float sv) {  // clang 14 captures no bindings
            return b.vertex(c + u * (su * 0.5f) + v * (sv * 0.5f), n, (su + 1) / 2, (sv + 1) / 2);
        };
        std::uint32_t i0 = corner(-1, -1), i1 = corner(1, -1), i2 = corner(1, 1), i3 = corner(-1, 1);
        b.quad(i0, i1, i2, i3, n);
    }
    return b.mesh;
}

// A surface of revolution about y: `profile` gives (radius, y, normal in the r-y plane)
// for rings from bottom to top; each ring has `segments` + 1 vertices (the seam repeats).
struct Ring {
    float radius, y, nr, ny, v;
};

// Appends to what the builder already holds, so a shape can be made of several parts. Rings must
// run in order along the profile, because each is joined to the next.
void revolve(Builder& b, const std::vector<Ring>& rings, int segments) {
    std::uint32_t first = static_cast<std::uint32_t>(b.mesh.vertexCount());
    for (const Ring& r : rings)
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            float cx = std::cos(a), cz = std::sin(a);
            b.vertex({r.radius * cx, r.y, r.radius * cz}, {r.nr * cx, r.ny, r.nr * cz},
                     static_cast<float>(s) / static_cast<float>(segments), r.v);
        }
    // With 24 segments a ring takes 25 vertices, so vertex 3 of ring 2 is first + 53.
    auto at = [&](std::size_t ring, int s) {
        return first +
               static_cast<std::uint32_t>(ring * static_cast<std::size_t>(segments + 1) + static_cast<std::size_t>(s));
    };
    for (std::size_t i = 0; i + 1 < rings.size(); ++i)
        for (int s = 0; s < segments; ++s) {
            float a = 2 * kPi * (static_cast<float>(s) + 0.5f) / static_cast<float>(segments);
            Vec3 out{std::cos(a), 0, std::sin(a)};
            // Poles collapse a ring to a point; skip the degenerate half of each quad there.
            const Ring &lo = rings[i], &hi = rings[i + 1];
            // The mean normal of both rings at the middle of the segment, used only to choose the
            // winding.
            Vec3 outward = out * ((lo.nr + hi.nr) * 0.5f) + Vec3{0, (lo.ny + hi.ny) * 0.5f, 0};
            // This triangle has its short side on the lower ring and the next one on the upper.
            // The test is not for exact zero, as the cosine at a pole comes out slightly off it.
            if (lo.radius > 1e-6f) b.triangle(at(i, s), at(i, s + 1), at(i + 1, s + 1), outward);
            if (hi.radius > 1e-6f) b.triangle(at(i, s), at(i + 1, s + 1), at(i + 1, s), outward);
        }
}

// Hemisphere rings of radius r centred at height cy, from the equator to the pole (up) or
// from the pole to the equator (down).
std::vector<Ring> cap(float r, float cy, bool up, int steps, float v0, float v1) {
    std::vector<Ring> rings;
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        float phi = up ? t * kPi / 2 : -kPi / 2 + t * kPi / 2;  // latitude
        rings.push_back({r * std::cos(phi), cy + r * std::sin(phi), std::cos(phi), std::sin(phi), v0 + (v1 - v0) * t});
    }
    return rings;
}

// A flat fan with vertices of its own: sharing the rim with a cylinder's side would blend the two
// normals and round the edge. The uvs cut a circle out of the texture.
void disc(Builder& b, float y, float r, bool up, int segments) {
    Vec3 n{0, up ? 1.0f : -1.0f, 0};
    std::uint32_t centre = b.vertex({0, y, 0}, n, 0.5f, 0.5f);
    std::uint32_t first = static_cast<std::uint32_t>(b.mesh.vertexCount());
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        b.vertex({r * std::cos(a), y, r * std::sin(a)}, n, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
    }
    for (int s = 0; s < segments; ++s)
        b.triangle(centre, first + static_cast<std::uint32_t>(s), first + static_cast<std::uint32_t>(s + 1), n);
}

constexpr int kSegments = 24;

MeshData makeSphere() {
    Builder b;
    std::vector<Ring> rings = cap(0.5f, 0, false, 6, 0, 0.5f);
    std::vector<Ring> top = cap(0.5f, 0, true, 6, 0.5f, 1);
    // Skips the upper cap's first ring, since the lower cap already ends with the same equator.
    rings.insert(rings.end(), top.begin() + 1, top.end());
    revolve(b, rings, kSegments);
    return b.mesh;
}

MeshData makeCylinder() {
    Builder b;
    // Two rings with level normals make the side: radius 0.5, from y = -1 to 1.
    revolve(b, {{0.5f, -1, 1, 0, 0}, {0.5f, 1, 1, 0, 1}}, kSegments);
    disc(b, 1, 0.5f, true, kSegments);
    disc(b, -1, 0.5f, false, kSegments);
    return b.mesh;
}

MeshData makeCapsule() {
    Builder b;
    // Caps centred at y = -0.5 and 0.5 make the capsule 2 high in all. The straight band takes the
    // middle half of the texture, v from 0.25 to 0.75.
    std::vector<Ring> rings = cap(0.5f, -0.5f, false, 6, 0, 0.25f);
    std::vector<Ring> top = cap(0.5f, 0.5f, true, 6, 0.75f, 1);
    rings.insert(rings.end(), top.begin(), top.end());  // the equators join with a straight band
    revolve(b, rings, kSegments);
    return b.mesh;
}

MeshData makePlane() {
    Builder b;
    Vec3 n{0, 1, 0};
    // 10 by 10 units at y = 0, facing up, with the texture laid across it once.
    std::uint32_t a = b.vertex({-5, 0, -5}, n, 0, 0), c = b.vertex({5, 0, -5}, n, 1, 0);
    std::uint32_t d = b.vertex({5, 0, 5}, n, 1, 1), e = b.vertex({-5, 0, 5}, n, 0, 1);
    b.quad(a, c, d, e, n);
    return b.mesh;
}

}  // namespace

const char* primitiveName(Primitive p) {
    for (auto& [k, name] : kNames)
        if (k == p) return name;
    return "?";
}

// Needs an exact match, case included; an unknown name gives no value.
std::optional<Primitive> primitiveNamed(std::string_view name) {
    for (auto& [k, n] : kNames)
        if (name == n) return k;
    return std::nullopt;
}

std::string primitiveNames() {
    std::string s;
    // Gives "box, sphere, capsule, cylinder, plane, custom".
    for (auto& [k, n] : kNames) s += (s.empty() ? "" : ", ") + std::string(n);
    return s;
}

const MeshData& primitiveMesh(Primitive p) {
    // All five are built on the first call and kept until the program ends, so the returned
    // reference stays valid.
    static const MeshData box = makeBox(), sphere = makeSphere(), capsule = makeCapsule(), cylinder = makeCylinder(),
                          plane = makePlane();
    switch (p) {
        case Primitive::Sphere:
            return sphere;
        case Primitive::Capsule:
            return capsule;
        case Primitive::Cylinder:
            return cylinder;
        case Primitive::Plane:
            return plane;
        case Primitive::Box:
        // Custom has no shape of its own here, so it gets the box.
        case Primitive::Custom:
            break;
    }
    return box;
}

// Throws MeshError on the first problem found. Empty normals or uvs mean "not given", while
// vertices and indices are required.
MeshData meshFromArrays(const std::vector<float>& vertices, const std::vector<float>& normals,
                        const std::vector<float>& uvs, const std::vector<int>& indices) {
    if (vertices.empty()) throw MeshError("no vertices");
    if (vertices.size() % 3 != 0)
        throw MeshError("vertices holds " + std::to_string(vertices.size()) + " numbers, not x, y, z triples");
    std::size_t count = vertices.size() / 3;
    if (!normals.empty() && normals.size() != vertices.size())
        throw MeshError("normals holds " + std::to_string(normals.size()) + " numbers for " + std::to_string(count) +
                        " vertices (3 each)");
    if (!uvs.empty() && uvs.size() != count * 2)
        throw MeshError("uvs holds " + std::to_string(uvs.size()) + " numbers for " + std::to_string(count) +
                        " vertices (2 each)");
    if (indices.empty() || indices.size() % 3 != 0)
        throw MeshError("indices holds " + std::to_string(indices.size()) + " entries, not whole triangles");
    for (float v : vertices)
        if (!std::isfinite(v)) throw MeshError("vertices holds a number that is not finite");

    MeshData m;
    m.positions = vertices;
    m.indices.reserve(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        int k = indices[i];
        // The sign is tested before the cast, which would turn -1 into a huge number. With 3
        // vertices, indices 0 to 2 pass.
        if (k < 0 || static_cast<std::size_t>(k) >= count)
            throw MeshError("index " + std::to_string(i) + " is " + std::to_string(k) + ", outside 0.." +
                            std::to_string(count - 1));
        m.indices.push_back(static_cast<std::uint32_t>(k));
    }
    // Zeros keep two uv numbers per vertex, which GpuMesh counts on when it copies them.
    m.uvs = uvs.empty() ? std::vector<float>(count * 2, 0.0f) : uvs;
    if (!normals.empty()) {
        m.normals.resize(normals.size());
        for (std::size_t v = 0; v < count; ++v) {
            Vec3 n = Vec3{normals[v * 3], normals[v * 3 + 1], normals[v * 3 + 2]}.normalized();
            m.normals[v * 3] = n.x;
            m.normals[v * 3 + 1] = n.y;
            m.normals[v * 3 + 2] = n.z;
        }
        return m;
    }
    // Area-weighted face normals summed at each vertex.
    std::vector<Vec3> acc(count);
    auto p = [&](std::uint32_t i) { return Vec3{vertices[i * 3], vertices[i * 3 + 1], vertices[i * 3 + 2]}; };
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        std::uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        // The cross product is twice as long as the triangle's area, so larger triangles count for
        // more. Its direction follows the caller's corner order.
        Vec3 n = cross(p(b) - p(a), p(c) - p(a));
        acc[a] += n;
        acc[b] += n;
        acc[c] += n;
    }
    m.normals.reserve(count * 3);
    for (Vec3 n : acc) {
        // A vertex in no triangle, or whose normals cancel out, has no direction to normalise and
        // points up instead.
        Vec3 u = n.length() > 1e-12f ? n.normalized() : Vec3{0, 1, 0};
        m.normals.insert(m.normals.end(), {u.x, u.y, u.z});
    }
    return m;
}

}  // namespace engine::render
