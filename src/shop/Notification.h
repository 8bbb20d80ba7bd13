#pragma once
// Notification: a message dialog made from a template and answered through a callback with
// one bool. Its button calls Hide: with a callback, the callback gets true and the dialog
// stays (the callback's owner closes it); without one, the dialog destroys itself.

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/ui/Text.h"

namespace Vexbrum {

class Notification : public vx::engine::Component {
    VX_TYPE(Notification, vx::engine::Component)
public:
    using Callback = std::function<void(bool)>;

    vx::engine::Ref<vx::engine::Text> titleText;    // may be absent
    vx::engine::Ref<vx::engine::Text> messageText;  // may be absent
    Callback OnComplete;

    virtual void Show(const std::string& title, const std::string& message, Callback onComplete);
    virtual void Hide();

    static void Describe(vx::engine::Describer<Notification>& d);
};

}  // namespace Vexbrum
