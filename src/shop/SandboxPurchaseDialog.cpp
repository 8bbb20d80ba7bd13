/*
 * Shows a purchase question and passes the chosen outcome to the callback given to Show. Choose
 * and OnDestroy both empty answer_ before calling it, so whichever comes first answers and the
 * other finds nothing left.
 */
#include "shop/SandboxPurchaseDialog.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace Vexbrum {

VX_REGISTER(SandboxPurchaseDialog)

void SandboxPurchaseDialog::Describe(vx::engine::Describer<SandboxPurchaseDialog>& d) {
    d.Field("titleText", &SandboxPurchaseDialog::titleText);
    d.Field("messageText", &SandboxPurchaseDialog::messageText);
    d.Method("Choose", &SandboxPurchaseDialog::Choose);
}

void SandboxPurchaseDialog::Show(const std::string& productTitle, const std::string& price, Answer answer) {
    if (vx::engine::Text* t = titleText.Get()) t->SetText("Sandbox Store");
    if (vx::engine::Text* t = messageText.Get()) t->SetText("Buy " + productTitle + " for " + price + "?");
    answer_ = std::move(answer);
}

void SandboxPurchaseDialog::Choose(const std::string& outcome) {
    const Answer answer = std::move(answer_);
    // Needed before Destroy: a moved-from std::function may still hold a target, and OnDestroy
    // would then answer "Cancelled" as well.
    answer_ = nullptr;
    vx::engine::Destroy(&gameObject());
    if (answer) answer(outcome);
}

void SandboxPurchaseDialog::OnDestroy() {
    if (!answer_) return;
    const Answer answer = std::move(answer_);
    answer_ = nullptr;
    answer("Cancelled");
}

}  // namespace Vexbrum
