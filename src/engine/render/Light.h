#pragma once
// Light: the scene's directional light (the sun): it shines along its object's forward, in
// `color` at `intensity`, and lights every surface with `ambientColor` at `ambientIntensity`
// besides; `shadows` casts shadows. A plain model: the window reads the first active one.

#include "engine/Component.h"
#include "engine/Math.h"

namespace vx::engine {

class Light : public Component {
    VX_TYPE(Light, Component)
public:
    Color color{1, 0.96f, 0.88f, 1};
    float intensity = 1;
    Color ambientColor{0.55f, 0.62f, 0.75f, 1};
    float ambientIntensity = 0.45f;
    bool shadows = true;

    static Light* main();
    static void Describe(Describer<Light>& d);
};

}  // namespace vx::engine
