#pragma once
// Triangle meshes on the CPU: the primitives scene files name and meshes given as arrays.
// No GL here, so headless code and tests can build and check them.
//
// Primitive sizes, in object units before the object's scale:
//   box       1 × 1 × 1, centred
//   sphere    diameter 1, centred
//   cylinder  diameter 1, height 2 along y, centred
//   capsule   diameter 1, height 2 along y (caps included), centred
//   plane     10 × 10 in x and z, facing +y
// Triangles wind counter-clockwise about their outward normal in the usual right-handed
// sense (cross(b - a, c - a) points outwards); the renderer knows what that means on screen.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

enum class Primitive { Box, Sphere, Capsule, Cylinder, Plane, Custom };

// "box", "sphere", "capsule", "cylinder", "plane", "custom".
const char* primitiveName(Primitive p);
std::optional<Primitive> primitiveNamed(std::string_view name);
// The names above joined for messages: "box, sphere, ...".
std::string primitiveNames();

struct MeshData {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<float> normals;    // x, y, z per vertex, unit length
    std::vector<float> uvs;        // u, v per vertex
    std::vector<std::uint32_t> indices;

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t triangleCount() const { return indices.size() / 3; }
};

// A mesh given by arrays that do not make one; the message says what is wrong.
struct MeshError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The shared mesh of a primitive (not Custom).
const MeshData& primitiveMesh(Primitive p);

// A mesh from a component's arrays: vertices as x, y, z triples, indices as triangles.
// Normals (x, y, z per vertex) and uvs (u, v per vertex) may be empty: normals are then
// the average of the faces around each vertex, uvs zero. Throws MeshError.
MeshData meshFromArrays(const std::vector<float>& vertices, const std::vector<float>& normals,
                        const std::vector<float>& uvs, const std::vector<int>& indices);

}  // namespace engine::render
