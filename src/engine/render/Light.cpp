/*
 * Describes the light's fields and looks up the current world's main light, which is null when
 * there is no world or no light.
 */
#include "engine/render/Light.h"

#include "engine/World.h"

namespace vx::engine {
VX_REGISTER(Light)
void Light::Describe(Describer<Light>& d) {
    d.Field("color", &Light::color);
    d.Field("intensity", &Light::intensity).Min(0);
    d.Field("ambientColor", &Light::ambientColor);
    d.Field("ambientIntensity", &Light::ambientIntensity).Min(0);
    d.Field("shadows", &Light::shadows);
}
Light* Light::main() {
    World* w = World::TryCurrent();
    return w ? w->FindObjectOfType<Light>() : nullptr;
}
}  // namespace vx::engine
