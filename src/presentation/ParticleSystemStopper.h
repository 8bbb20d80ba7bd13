#pragma once
// ParticleSystemStopper: plays the particle system on its object while the object is active:
// each time it is enabled (a pooled effect handed out) the system plays from the beginning, and
// it stops when disabled (taken back).

#include "engine/Component.h"
#include "engine/Ref.h"

namespace vx::engine {
class ParticleSystem;
}

namespace Vexbrum {

class ParticleSystemStopper : public vx::engine::Component {
    VX_TYPE(ParticleSystemStopper, vx::engine::Component)
public:
    vx::engine::Ref<vx::engine::ParticleSystem> myParticleSystem;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(vx::engine::Describer<ParticleSystemStopper>& d);
};

}  // namespace Vexbrum
