#pragma once
// Math conventions: Y is up, forward is +Z, a heading is the rotation about Y in degrees.
// Euler angles are degrees, applied Z first, then X, then Y.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vx::engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    // Each channel blended, t limited to 0..1.
    static Color Lerp(const Color& from, const Color& to, float t);
};

namespace math {
inline constexpr Vector3 Up{0, 1, 0};
inline constexpr Vector3 Forward{0, 0, 1};
inline constexpr Vector3 Right{1, 0, 0};

Quaternion Euler(const Vector3& degrees);
Quaternion Euler(float x, float y, float z);
Vector3 EulerAngles(const Quaternion& q);  // each in [0, 360)
Quaternion Identity();
Quaternion AngleAxis(float degrees, const Vector3& axis);
Vector3 ForwardOf(const Quaternion& q);
float Heading(const Quaternion& q);  // degrees in [0, 360)
float DeltaAngle(float from, float to);  // shortest signed difference in degrees, (-180, 180]
float Clamp01(float v);
float Lerp(float a, float b, float t);  // t limited to 0..1
float MoveTowards(float current, float target, float maxDelta);
}  // namespace math

}  // namespace vx::engine
