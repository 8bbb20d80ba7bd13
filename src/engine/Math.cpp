/*
 * Implements the angle and interpolation helpers on top of glm. Euler and EulerAngles are a pair
 * that must keep the same rotation order, and the angles they and Heading return pass through
 * Wrap360 where a 0 to 360 range is promised.
 */
#include "engine/Math.h"

#include <algorithm>
#include <cmath>

namespace vx::engine {

Color Color::Lerp(const Color& from, const Color& to, float t) {
    t = math::Clamp01(t);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

namespace math {

// The axis may have any length except zero, which cannot be normalized.
Quaternion AngleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quaternion Euler(const Vector3& d) {
    // The rightmost factor acts first: Z, then X, then Y.
    return AngleAxis(d.y, Up) * AngleAxis(d.x, Right) * AngleAxis(d.z, Forward);
}

Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }

Quaternion Identity() { return Quaternion{1, 0, 0, 0}; }

static float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative such as -0.000001 plus 360 rounds to 360.0f, which this turns into 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vector3 EulerAngles(const Quaternion& qIn) {
    // Inverse of Euler(): q = Ry * Rx * Rz.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m[col][row]; row 1 col 2 is -sin(x).
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near 90 degrees of pitch Y and Z turn about the same axis, so the other branch sets Z to 0
    // and gives Y the whole turn.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Vector3 ForwardOf(const Quaternion& q) { return q * Forward; }

float Heading(const Quaternion& q) {
    const Vector3 f = ForwardOf(q);
    return Wrap360(glm::degrees(std::atan2(f.x, f.z)));
}

float DeltaAngle(float from, float to) {
    // From 350 to 10: -340 becomes 20. A difference of -180 becomes 180.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace math
}  // namespace vx::engine
