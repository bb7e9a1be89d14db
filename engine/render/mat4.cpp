/*
 * Builds the matrices that take a point from mesh to world, to eye and to clip space. Vectors are
 * columns, so in a product the right-hand matrix acts first: perspective * view * model. Each
 * builder fills in entries over a zero or identity matrix.
 */
#include "engine/render/mat4.hpp"

#include <cmath>
#include <numbers>

namespace engine::render {

Mat4 Mat4::identity() {
    Mat4 r;
    for (int i = 0; i < 4; ++i) r.at(i, i) = 1;
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
    auto row = [&](int r) { return at(r, 0) * v.x + at(r, 1) * v.y + at(r, 2) * v.z + at(r, 3) * v.w; };
    return {row(0), row(1), row(2), row(3)};
}

Vec3 Mat4::project(Vec3 p) const {
    Vec4 v = *this * Vec4{p.x, p.y, p.z, 1};
    // A w of 0 would divide by zero, so such a point is left undivided.
    float w = v.w != 0 ? v.w : 1;
    return {v.x / w, v.y / w, v.z / w};
}

namespace {
// Columns are the images of the unit axes.
void setRotation(Mat4& r, Quat q, Vec3 scale) {
    // Scaling whole columns applies the scale before the rotation.
    Vec3 cols[3] = {q * Vec3{1, 0, 0} * scale.x, q * Vec3{0, 1, 0} * scale.y, q * Vec3{0, 0, 1} * scale.z};
    for (int c = 0; c < 3; ++c) {
        r.at(0, c) = cols[c].x;
        r.at(1, c) = cols[c].y;
        r.at(2, c) = cols[c].z;
    }
}
}  // namespace

Mat4 translateRotateScale(Vec3 t, Quat q, Vec3 s) {
    Mat4 r = Mat4::identity();
    setRotation(r, q, s);
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Mat4 perspective(float fovYDegrees, float aspect, float n, float f) {
    // Degrees times pi / 360 is half the angle in radians; 90 degrees gives t = 1.
    float t = 1.0f / std::tan(fovYDegrees * std::numbers::pi_v<float> / 360.0f);
    Mat4 r;
    r.at(0, 0) = t / aspect;
    r.at(1, 1) = t;
    r.at(2, 2) = (f + n) / (n - f);
    r.at(2, 3) = 2 * f * n / (n - f);
    // Makes w the distance in front of the eye. With n = 1 and f = 3, z = -1 maps to -1 and z = -3
    // to 3 / 3 = 1.
    r.at(3, 2) = -1;
    return r;
}

Mat4 viewMatrix(Vec3 p, Quat q) {
    Vec3 right = q * Vec3{1, 0, 0}, up = q * Vec3{0, 1, 0}, back = -(q * Vec3{0, 0, 1});
    Mat4 r = Mat4::identity();
    Vec3 rows[3] = {right, up, back};
    for (int i = 0; i < 3; ++i) {
        r.at(i, 0) = rows[i].x;
        r.at(i, 1) = rows[i].y;
        r.at(i, 2) = rows[i].z;
        // Puts the eye at the origin: unrotated at (0, 0, -5), it sees the world origin at z = -5.
        // Negating one axis mirrors space, so triangle winding turns over.
        r.at(i, 3) = -dot(rows[i], p);
    }
    return r;
}

std::array<float, 9> normalMatrix(Quat q, Vec3 s) {
    // Rotation times inverse scale: normals stay perpendicular under non-uniform scale.
    auto inv = [](float v) { return std::fabs(v) > 1e-8f ? 1.0f / v : 0.0f; };
    Vec3 cols[3] = {q * Vec3{1, 0, 0} * inv(s.x), q * Vec3{0, 1, 0} * inv(s.y), q * Vec3{0, 0, 1} * inv(s.z)};
    std::array<float, 9> r{};
    for (int c = 0; c < 3; ++c) {
        r[c * 3 + 0] = cols[c].x;
        r[c * 3 + 1] = cols[c].y;
        r[c * 3 + 2] = cols[c].z;
    }
    return r;
}

}  // namespace engine::render
