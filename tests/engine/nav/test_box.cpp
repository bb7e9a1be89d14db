#include "tests/engine/nav/test_box.hpp"

#include "engine/describe.hpp"

namespace navtest {

using engine::Vec3;

namespace {

// Corner i of a box has its x from bit 0, y from bit 1, z from bit 2. Each face lists
// its corners so that (c1 - c0) x (c2 - c0) points out of the box.
void appendFaces(engine::TriangleMesh& out, const Vec3 corners[8]) {
    static const int faces[6][4] = {
        {0, 4, 6, 2},  // -x
        {1, 3, 7, 5},  // +x
        {0, 1, 5, 4},  // -y
        {2, 6, 7, 3},  // +y
        {0, 2, 3, 1},  // -z
        {4, 5, 7, 6},  // +z
    };
    for (const auto& f : faces) {
        int base = static_cast<int>(out.vertices.size());
        for (int i : f) out.vertices.push_back(corners[i]);
        for (int i : {0, 1, 2, 0, 2, 3}) out.indices.push_back(base + i);
    }
}

}  // namespace

void appendBox(engine::TriangleMesh& out, Vec3 center, Vec3 size) {
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = center + Vec3{(i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 0.5f : -0.5f) * size.y,
                                   (i & 4 ? 0.5f : -0.5f) * size.z};
    appendFaces(out, corners);
}

ENGINE_DEFINE_KIND(TestBox)
void TestBox::describe(engine::TypeBuilder<TestBox>& t) {
    t.field("size", &TestBox::size).field("solid", &TestBox::solid).field("brokenIndices", &TestBox::brokenIndices);
}

void TestBox::appendWorldTriangles(engine::TriangleMesh& out) const {
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = object().transformPoint(
            {(i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 0.5f : -0.5f) * size.y, (i & 4 ? 0.5f : -0.5f) * size.z});
    appendFaces(out, corners);
    if (brokenIndices) out.indices.insert(out.indices.end(), {0, 1, static_cast<int>(out.vertices.size())});
}

}  // namespace navtest
