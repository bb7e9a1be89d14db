#pragma once
// 4×4 matrices for the renderer, column-major as OpenGL reads them.
//
// The engine's space is left-handed (x right, y up, z forward); OpenGL's eye space looks
// down -z. viewMatrix() makes the switch, so a camera's right() is the screen's right.

#include <array>

#include "engine/math.hpp"

namespace engine::render {

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Mat4 {
    std::array<float, 16> m{};  // m[column * 4 + row]

    static Mat4 identity();
    float& at(int row, int column) { return m[column * 4 + row]; }
    float at(int row, int column) const { return m[column * 4 + row]; }

    Mat4 operator*(const Mat4& o) const;
    Vec4 operator*(Vec4 v) const;
    // The point transformed and divided by w.
    Vec3 project(Vec3 p) const;
};

// Translation, then rotation, then scale, applied to a point right to left (scale first).
Mat4 translateRotateScale(Vec3 translation, Quat rotation, Vec3 scale);
// Vertical field of view in degrees; depth from near to far maps to -1..1.
Mat4 perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
// World to eye space for an eye at `position` looking along rotation * +z.
Mat4 viewMatrix(Vec3 position, Quat rotation);

// 3×3 matrix (column-major) that carries normals of a rotated and scaled mesh.
std::array<float, 9> normalMatrix(Quat rotation, Vec3 scale);

}  // namespace engine::render
