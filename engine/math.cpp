/*
 * Builds rotations from an axis or Euler angles, reads the angles back and turns vectors. euler()
 * multiplies three axisAngle() turns, and toEuler() takes that product apart again.
 */
#include "engine/math.hpp"

#include <numbers>

namespace engine {

namespace {

// Keeps a readable angle in [0, 360), snapping float noise near whole degrees.
float tidyDegrees(float d) {
    // fmod keeps the sign, so -90 becomes 270; 359.9999 snaps to 360, which the last step wraps to
    // 0.
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    float r = std::round(d);
    if (std::fabs(d - r) < 1e-3f) d = r;
    if (d >= 360.0f) d -= 360.0f;
    return d;
}
}  // namespace

Quat Quat::axisAngle(Vec3 axis, float degrees) {
    Vec3 a = axis.normalized();
    float h = radians(degrees) * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat Quat::euler(Vec3 d) { return axisAngle({0, 1, 0}, d.y) * axisAngle({1, 0, 0}, d.x) * axisAngle({0, 0, 1}, d.z); }

Vec3 Quat::toEuler() const {
    // Inverse of euler(): q = Ry * Rx * Rz.
    float sinX = 2.0f * (w * x - y * z);
    float ex;
    // Within about a quarter degree of straight up or down, yaw and roll turn about the same line,
    // so roll reads 0 and yaw takes it all. This also keeps asin off values rounded past 1.
    if (std::fabs(sinX) >= 0.99999f) {
        ex = std::copysign(90.0f, sinX);
        float ey = degrees(std::atan2(2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)));
        return {tidyDegrees(ex), tidyDegrees(-ey), 0.0f};
    }
    ex = degrees(std::asin(sinX));
    float ey = degrees(std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)));
    float ez = degrees(std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)));
    return {tidyDegrees(ex), tidyDegrees(ey), tidyDegrees(ez)};
}

// Short form of q * v * inverse, valid only at unit length.
Vec3 Quat::operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    // Too short to divide by, so the result is the identity.
    if (l < 1e-8f) return {};
    return {x / l, y / l, z / l, w / l};
}

}  // namespace engine
