#include "car/CarKnockback.h"

#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/physics/Rigidbody.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

VX_REGISTER(CarKnockback)

void CarKnockback::Describe(Describer<CarKnockback>& d) {
    d.Field("interactableCollisionForce", &CarKnockback::interactableCollisionForce).Min(0);
    d.Field("carCollisionForce", &CarKnockback::carCollisionForce).Min(0);
}

void CarKnockback::OnEnable() {
    const GameObject* car = &gameObject();
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactInteractableEnter,
                                             Callback<Collision>(this, &CarKnockback::OnInteractableEnter));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactInteractableExit,
                                             Callback<Collision>(this, &CarKnockback::OnInteractableExit));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactPlayerEnter,
                                             Callback<Collision>(this, &CarKnockback::OnPlayerEnter));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactPlayerExit,
                                             Callback<Collision>(this, &CarKnockback::OnPlayerExit));
}

void CarKnockback::OnDisable() {
    const GameObject* car = &gameObject();
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactInteractableEnter,
                                                Callback<Collision>(this, &CarKnockback::OnInteractableEnter));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactInteractableExit,
                                                Callback<Collision>(this, &CarKnockback::OnInteractableExit));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactPlayerEnter,
                                                Callback<Collision>(this, &CarKnockback::OnPlayerEnter));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactPlayerExit,
                                                Callback<Collision>(this, &CarKnockback::OnPlayerExit));
}

// The contact record's body pointer is valid only during this broadcast, which is where the
// impulse is applied.
void CarKnockback::OnInteractableEnter(const Collision& c) {
    if (!c.rigidbody) return;
    const Vector3 dir = transform().forward() + math::Up;
    c.rigidbody->AddForce(dir * interactableCollisionForce, ForceMode::Impulse);
}

void CarKnockback::OnPlayerEnter(const Collision& c) {
    if (!c.rigidbody) return;
    c.rigidbody->AddForce(transform().forward() * carCollisionForce, ForceMode::Impulse);
}

}  // namespace Vexbrum
