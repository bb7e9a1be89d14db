/*
 * Checks the geometry the renderer is fed and the matrices that place it. The first tests walk the
 * built-in primitives and their names, the next ones build meshes from raw arrays and expect a
 * MeshError for unusable input, and the last ones push known points through the camera and model
 * matrices. Positions and normals are flat float arrays with three numbers a vertex, uvs have two,
 * and every three indices make a triangle. Expected values come from simple geometry, so a change
 * of handedness, winding or multiplication order shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/render/mat4.hpp"
#include "engine/render/mesh_data.hpp"

using namespace engine::render;
using engine::Quat;
using engine::Vec3;

namespace {

// Reads vertex i from a flat x, y, z array: i = 2 takes elements 6, 7 and 8. There is no bounds
// check, so array sizes have to be asserted before looping with it.
Vec3 at(const std::vector<float>& v, std::size_t i) { return {v[i * 3], v[i * 3 + 1], v[i * 3 + 2]}; }

// The bounds are in the mesh's own space, before any scale. A box is 1 along each side, a cylinder
// or capsule 2 high and 1 across, and a plane 10 by 10 with no thickness.
struct PrimitiveCase {
    Primitive primitive;
    Vec3 min, max;  // bounds
};

TEST(PrimitiveMeshes, HaveTheDocumentedSizeUnitNormalsAndOutwardWinding) {
    const PrimitiveCase cases[] = {
        {Primitive::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {Primitive::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {Primitive::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {Primitive::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {Primitive::Plane, {-5, 0, -5}, {5, 0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(primitiveName(c.primitive));
        const MeshData& m = primitiveMesh(c.primitive);
        // These are assertions because the loops below would pass unnoticed on an empty mesh, and
        // at() would read past the end of a short normals array.
        ASSERT_GT(m.triangleCount(), 0u);
        ASSERT_EQ(m.normals.size(), m.positions.size());
        ASSERT_EQ(m.uvs.size(), m.vertexCount() * 2);
        // The box starts inside out, so the first vertex replaces both corners.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (std::size_t v = 0; v < m.vertexCount(); ++v) {
            Vec3 p = at(m.positions, v);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            EXPECT_NEAR(at(m.normals, v).length(), 1.0f, 1e-4f);
        }
        for (auto [got, want] : {std::pair{lo, c.min}, std::pair{hi, c.max}}) {
            EXPECT_NEAR(got.x, want.x, 1e-4f);
            EXPECT_NEAR(got.y, want.y, 1e-4f);
            EXPECT_NEAR(got.z, want.z, 1e-4f);
        }
        // Every triangle is counter-clockwise about the normals of its corners, none degenerate.
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            ASSERT_LT(m.indices[t + 2], m.vertexCount());
            Vec3 a = at(m.positions, m.indices[t]), b = at(m.positions, m.indices[t + 1]),
                 cc = at(m.positions, m.indices[t + 2]);
            // The cross product of two edges points to the side from which a, b, c run
            // counter-clockwise, and its length is twice the triangle's area. A length near zero
            // therefore means that corners coincide or lie in a line.
            Vec3 face = engine::cross(b - a, cc - a);
            ASSERT_GT(face.length(), 1e-7f) << "triangle " << t / 3;
            // Only the direction of the sum matters, so it isn't divided by three. Adding all
            // three corners suits curved shapes, where no single corner's normal need match the
            // flat face.
            Vec3 n = at(m.normals, m.indices[t]) + at(m.normals, m.indices[t + 1]) + at(m.normals, m.indices[t + 2]);
            EXPECT_GT(engine::dot(face, n), 0) << "triangle " << t / 3;
        }
    }
}

TEST(PrimitiveMeshes, NamesRoundTripAndUnknownNamesAreRefused) {
    for (Primitive p : {Primitive::Box, Primitive::Sphere, Primitive::Capsule, Primitive::Cylinder, Primitive::Plane,
                        Primitive::Custom})
        EXPECT_EQ(primitiveNamed(primitiveName(p)), p);
    // Lookup is exact and case-sensitive: an unknown name and a capitalised one both give nullopt,
    // not a default shape.
    EXPECT_EQ(primitiveNamed("cube"), std::nullopt);
    EXPECT_EQ(primitiveNamed("Box"), std::nullopt);
    EXPECT_EQ(primitiveNames(), "box, sphere, capsule, cylinder, plane, custom");
}

TEST(MeshFromArrays, BuildsTrianglesAndFillsMissingNormalsAndUvs) {
    // One triangle in the x-y plane, counter-clockwise about -z.
    MeshData m = meshFromArrays({0, 0, 0, 0, 1, 0, 1, 0, 0}, {}, {}, {0, 1, 2});
    ASSERT_EQ(m.vertexCount(), 3u);
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(m.uvs, std::vector<float>(6, 0.0f));
    // The edges from the first corner are (0, 1, 0) and (1, 0, 0), and their cross product is (0,
    // 0, -1), so the filled-in normals follow the winding.
    for (std::size_t v = 0; v < 3; ++v) {
        Vec3 n = at(m.normals, v);
        EXPECT_NEAR(n.z, -1, 1e-6f);
    }
    // The given normals point to +z, against the -z that the winding would produce. A z of 1 for
    // the second vertex thus shows that the input (0, 0, 2) was used and normalised, not
    // recomputed.
    MeshData given =
        meshFromArrays({0, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 0, 2, 0, 0, 2, 0, 0, 2}, {0, 0, 0, 1, 1, 0}, {0, 1, 2});
    EXPECT_NEAR(at(given.normals, 1).z, 1, 1e-6f);  // given normals are kept, made unit length
    EXPECT_EQ(given.uvs, (std::vector<float>{0, 0, 0, 1, 1, 0}));
}

TEST(MeshFromArrays, RefusesArraysThatMakeNoMesh) {
    struct Case {
        const char* what;
        std::vector<float> vertices, normals, uvs;
        std::vector<int> indices;
        const char* message;
    };
    const std::vector<float> tri = {0, 0, 0, 0, 1, 0, 1, 0, 0};
    // The first row's indices would be out of range as well, so the check for missing vertices has
    // to win over the index check. In the index messages the first number is the position in the
    // index array and the second the value found there: {0, 1, 3} gives "index 2 is 3".
    const Case cases[] = {
        {"no vertices", {}, {}, {}, {0, 1, 2}, "no vertices"},
        {"not triples", {0, 0, 0, 1}, {}, {}, {0, 0, 0}, "not x, y, z triples"},
        {"short normals", tri, {0, 0, 1}, {}, {0, 1, 2}, "normals holds 3 numbers for 3 vertices"},
        {"short uvs", tri, {}, {0, 0}, {0, 1, 2}, "uvs holds 2 numbers for 3 vertices"},
        {"partial triangle", tri, {}, {}, {0, 1}, "not whole triangles"},
        {"index out of range", tri, {}, {}, {0, 1, 3}, "index 2 is 3, outside 0..2"},
        {"negative index", tri, {}, {}, {-1, 1, 2}, "index 0 is -1"},
        {"not finite", {0, 0, 0, 0, NAN, 0, 1, 0, 0}, {}, {}, {0, 1, 2}, "not finite"},
    };
    for (const auto& c : cases) {
        try {
            meshFromArrays(c.vertices, c.normals, c.uvs, c.indices);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const MeshError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(Matrices, TheCameraSeesItsForwardAtTheCentreAndItsRightOnTheRight) {
    // A camera at (1, 2, 3) turned 90 degrees to the right looks along +x.
    Vec3 eye{1, 2, 3};
    Quat turn = Quat::euler(0, 90, 0);
    // The view matrix stands on the right because it is applied first, taking world points into
    // the camera's space before the projection.
    Mat4 vp = perspective(60, 1, 0.1f, 100) * viewMatrix(eye, turn);
    Vec3 ahead = vp.project(eye + turn * Vec3{0, 0, 10});
    EXPECT_NEAR(ahead.x, 0, 1e-5f);
    EXPECT_NEAR(ahead.y, 0, 1e-5f);
    EXPECT_GT(ahead.z, -1);
    EXPECT_LT(ahead.z, 1);
    // At 10 units ahead half the view is about 5.77 units, so one unit to the side lands near
    // 0.17, well clear of the threshold.
    EXPECT_GT(vp.project(eye + turn * Vec3{1, 0, 10}).x, 0.05f);  // its right is the screen's right
    EXPECT_GT(vp.project(eye + turn * Vec3{0, 1, 10}).y, 0.05f);  // its up is up
    // Near and far planes land on -1 and 1; the top of a 60 degree view on y = 1.
    EXPECT_NEAR(vp.project(eye + turn * Vec3{0, 0, 0.1f}).z, -1, 1e-4f);
    EXPECT_NEAR(vp.project(eye + turn * Vec3{0, 0, 100}).z, 1, 1e-4f);
    // Half of the 60 degree angle is 30, and 10 * tan(30°) is about 5.77, the height of the view's
    // upper edge at that distance.
    float top = 10 * std::tan(std::numbers::pi_v<float> / 6);
    EXPECT_NEAR(vp.project(eye + turn * Vec3{0, top, 10}).y, 1, 1e-4f);
}

TEST(Matrices, ModelMatrixScalesThenRotatesThenMovesAndNormalsStayPerpendicular) {
    Quat r = Quat::euler(0, 90, 0);
    // The uneven scale makes the order visible. (1, 1, 1) scales to (2, 3, 4), turns to (4, 3, -2)
    // and moves to (14, 3, -2), while turning before scaling would end elsewhere.
    Mat4 m = translateRotateScale({10, 0, 0}, r, {2, 3, 4});
    Vec3 p = m.project({1, 1, 1});
    Vec3 want = Vec3{10, 0, 0} + r * Vec3{2, 3, 4};
    EXPECT_NEAR(p.x, want.x, 1e-5f);
    EXPECT_NEAR(p.y, want.y, 1e-5f);
    EXPECT_NEAR(p.z, want.z, 1e-5f);
    // A slanted face of a squashed box: its normal must stay perpendicular to the face.
    auto n = normalMatrix(r, {1, 4, 1});
    // Scaling by (1, 4, 1) turns the edge into (1, -4, 0). Scaling the normal the same way would
    // give (1, 4, 0) and a dot product of -15, but dividing by the scale gives (1, 0.25, 0) and a
    // dot product of 0.
    Vec3 normal{1, 1, 0}, edge{1, -1, 0};  // edge lies in the face
    // Multiplies by hand with the matrix stored column by column, so the first row is elements 0,
    // 3 and 6.
    Vec3 nw{n[0] * normal.x + n[3] * normal.y + n[6] * normal.z, n[1] * normal.x + n[4] * normal.y + n[7] * normal.z,
            n[2] * normal.x + n[5] * normal.y + n[8] * normal.z};
    // No translation is given, so the edge can go through project as a direction without being
    // shifted.
    Vec3 ew = translateRotateScale({}, r, {1, 4, 1}).project(edge);
    EXPECT_NEAR(engine::dot(nw, ew), 0, 1e-4f);
}

}  // namespace
