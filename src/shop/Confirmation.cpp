/*
 * Adds button labels to a notification and turns the button pressed into a yes or no for the
 * caller's callback.
 */
#include "shop/Confirmation.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(Confirmation)

void Confirmation::Describe(Describer<Confirmation>& d) {
    d.Field("confirmButtonText", &Confirmation::confirmButtonText);
    d.Field("declineButtonText", &Confirmation::declineButtonText);
    // Bound by the dialog's buttons with a fixed argument: confirm true, decline false.
    d.Method("Hide", static_cast<void (Confirmation::*)(bool)>(&Confirmation::Hide));
}

void Confirmation::Show(const std::string& title, const std::string& message, const std::string& confirmLabel,
                        const std::string& declineLabel, Callback onComplete) {
    if (Text* t = confirmButtonText.Get()) t->SetText(confirmLabel);
    if (Text* t = declineButtonText.Get()) t->SetText(declineLabel);
    Notification::Show(title, message, std::move(onComplete));
}

void Confirmation::Hide(bool response) {
    // The callback is copied so that it stays alive while it runs, even if it replaces OnComplete
    // or destroys this dialog. The Ref then tells whether the object is still there to be
    // destroyed.
    const Callback cb = OnComplete;
    Ref<GameObject> self(&gameObject());
    if (cb) cb(response);
    if (self) Destroy(self.Get());
}

}  // namespace Vexbrum
