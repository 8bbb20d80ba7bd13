#pragma once
// Confirmation: a Notification with confirm and decline buttons. The confirm button calls
// Hide(true), the decline button Hide(false): the callback gets the answer, then the dialog
// destroys itself.

#include "shop/Notification.h"

namespace Vexbrum {

class Confirmation : public Notification {
    VX_TYPE(Confirmation, Notification)
public:
    vx::engine::Ref<vx::engine::Text> confirmButtonText;  // may be absent
    vx::engine::Ref<vx::engine::Text> declineButtonText;  // may be absent

    using Notification::Hide;
    using Notification::Show;
    void Show(const std::string& title, const std::string& message, const std::string& confirmLabel,
              const std::string& declineLabel, Callback onComplete);
    void Hide(bool response);

    static void Describe(vx::engine::Describer<Confirmation>& d);
};

}  // namespace Vexbrum
