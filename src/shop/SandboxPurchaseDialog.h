#pragma once
// SandboxPurchaseDialog: the sandbox store's own purchase sheet, shown when its settings say
// "Ask": the package and its price, and four answers a real store can give (buy, ask a parent
// to approve later, card declined, cancel). Each button calls Choose with its outcome; the
// dialog answers exactly once and closes. A dialog that goes away unanswered (the scene
// changes) answers "Cancelled", so the purchase never stays pending.

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/ui/Text.h"

namespace Vexbrum {

class SandboxPurchaseDialog : public vx::engine::Component {
    VX_TYPE(SandboxPurchaseDialog, vx::engine::Component)
public:
    using Answer = std::function<void(const std::string& outcome)>;

    vx::engine::Ref<vx::engine::Text> titleText;    // may be absent
    vx::engine::Ref<vx::engine::Text> messageText;  // may be absent

    void Show(const std::string& productTitle, const std::string& price, Answer answer);
    // "Success", "Pending", "Failed" or "Cancelled".
    void Choose(const std::string& outcome);

    void OnDestroy() override;

    static void Describe(vx::engine::Describer<SandboxPurchaseDialog>& d);

private:
    Answer answer_;
};

}  // namespace Vexbrum
