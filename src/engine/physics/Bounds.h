#pragma once
// Bounds: an axis-aligned box in world space.

#include "engine/Math.h"

namespace vx::engine {

struct Bounds {
    Vector3 center{0};
    Vector3 extents{0};  // half the size on each axis

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    bool Contains(const Vector3& p) const {
        const Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
    }
};

}  // namespace vx::engine
