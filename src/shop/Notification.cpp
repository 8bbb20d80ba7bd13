/*
 * Fills a message dialog's two texts and turns a press of its button into either a call of the
 * stored callback or the destruction of the dialog's object.
 */
#include "shop/Notification.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(Notification)

void Notification::Describe(Describer<Notification>& d) {
    d.Field("titleText", &Notification::titleText);
    d.Field("messageText", &Notification::messageText);
    d.Method("Hide", &Notification::Hide);
}

void Notification::Show(const std::string& title, const std::string& message, Callback onComplete) {
    if (Text* t = titleText.Get()) t->SetText(title);
    if (Text* t = messageText.Get()) t->SetText(message);
    // Replaces the callback of an earlier Show; an empty one makes Hide destroy the dialog.
    OnComplete = std::move(onComplete);
}

void Notification::Hide() {
    if (OnComplete) {
        // Copied: the callback may destroy this dialog or show it again.
        const Callback cb = OnComplete;
        cb(true);
        return;
    }
    Destroy(&gameObject());
}

}  // namespace Vexbrum
