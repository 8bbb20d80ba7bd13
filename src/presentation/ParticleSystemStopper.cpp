/*
 * Ties a particle system's playback to the component's enabled state: Awake passes the reference
 * to a helper to be filled in, and enabling and disabling do nothing while it is empty.
 */
#include "presentation/ParticleSystemStopper.h"

#include "core/ComponentExtensions.h"
#include "engine/GameObject.h"
#include "engine/particles/ParticleSystem.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(ParticleSystemStopper)

void ParticleSystemStopper::Describe(Describer<ParticleSystemStopper>&) {}

void ParticleSystemStopper::Awake() { VexScripts::ComponentExtensions::InitializeComponentVar(*this, myParticleSystem); }

void ParticleSystemStopper::OnEnable() {
    if (ParticleSystem* ps = myParticleSystem.Get()) ps->Play();
}

void ParticleSystemStopper::OnDisable() {
    if (ParticleSystem* ps = myParticleSystem.Get()) ps->Stop();
}

}  // namespace Vexbrum
