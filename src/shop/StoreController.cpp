/*
 * Connects the purchase service to the coin store page. Enabling the page subscribes to the
 * service and starts it or lists its items; a press on an entry goes through OnPurchaseItem to the
 * service, and the outcome returns to OnPurchaseComplete, which opens a dialog. entries_ records
 * each pooled copy with its listener, so HideItems can undo exactly what ShowItems did. Disabling
 * the page unsubscribes and gives the entries back.
 */
#include "shop/StoreController.h"

#include "app/GameHandler.h"
#include "core/Callback.h"
#include "core/ComponentExtensions.h"
#include "core/GameStrings.h"
#include "core/LoggingExtensions.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "shop/Notification.h"
#include "shop/StoreItemDisplay.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;
namespace LE = VexScripts::LoggingExtensions;
namespace GS = GameStrings;

VX_REGISTER(StoreController)

void StoreController::Describe(Describer<StoreController>& d) {
    d.Field("storeItemTemplate", &StoreController::storeItemTemplate);
    d.Field("notificationTemplate", &StoreController::notificationTemplate);
    d.Field("firstItemY", &StoreController::firstItemY);
    d.Field("itemSpacing", &StoreController::itemSpacing).Min(0);
}

void StoreController::Awake() {
    pool_.Reset(VexScripts::ComponentExtensions::AddOrGetComponent<vx::uikit::ObjectPool>(*this));
    if (GameHandler* shell = GameHandler::Instance()) iapManager_.Reset(shell->GetIAPManager());
    // Only logged: OnEnable and OnPurchaseItem return early without a manager.
    if (!iapManager_) LE::LogError(*this, "the shell has no IAPManager: the coin store stays empty");
}

void StoreController::OnEnable() {
    IAPManager* iap = iapManager_.Get();
    if (!iap) return;
    // Both listeners are added before Initialize, which can report a failure at once.
    iap->OnIAPInitialized.Add(Callback<std::vector<IAPItem>>(this, &StoreController::OnIAPInitialized));
    iap->OnIAPInitFailed.Add(Callback<IAPResult>(this, &StoreController::OnIAPInitFailed));
    // A service that is still starting ignores this call, and the items arrive through
    // OnIAPInitialized. One that is already initialised does not start again, so its items are
    // shown directly.
    if (!iap->Initialized()) iap->Initialize();
    else if (!iap->AvailableItems().empty()) ShowItems(iap->AvailableItems());
}

void StoreController::OnDisable() {
    if (IAPManager* iap = iapManager_.Get()) {
        iap->OnIAPInitialized.Remove(Callback<std::vector<IAPItem>>(this, &StoreController::OnIAPInitialized));
        iap->OnIAPInitFailed.Remove(Callback<IAPResult>(this, &StoreController::OnIAPInitFailed));
    }
    HideItems();
}

void StoreController::ShowItems(const std::vector<IAPItem>& items) {
    // Gives back the entries shown before, so a second call replaces the list instead of adding to
    // it.
    HideItems();
    if (!storeItemTemplate || !pool_) {
        LE::LogError(*this, "no store item template or pool: the coin store stays empty");
        return;
    }
    // The button and purchase callbacks hold this reference and look the page up when they run, so
    // an answer that arrives after the page is gone does nothing.
    Ref<StoreController> self(this);
    for (const IAPItem& item : items) {
        GameObject* copy = pool_->SpawnLocal(storeItemTemplate, &transform(), Vector3(0, 0, 0), Quaternion(1, 0, 0, 0));
        if (!copy) continue;
        copy->SetName(item.ItemID());  // scripts and tests find an entry by its product id
        // entries_ holds only the entries already placed, so its size is the slot number. With the
        // default values the third entry gets -60 - 2 * 130 = -320.
        if (RectTransform* rt = copy->GetComponent<RectTransform>())
            rt->anchoredPosition.y = firstItemY - static_cast<float>(entries_.size()) * itemSpacing;
        Entry entry;
        entry.object.Reset(copy);
        StoreItemDisplay* display = copy->GetComponent<StoreItemDisplay>();
        if (!display) {
            LE::LogError(*this, "Instantiated Store Item doesn't have store item display component");
            // Recorded even without a display, so that HideItems still returns the copy to the
            // pool. It also uses up a slot.
            entries_.push_back(std::move(entry));
            continue;
        }
        display->Initialize(item);
        entry.display.Reset(display);
        // The returned id is kept in the entry, because HideItems needs it to remove this one
        // listener.
        entry.listener = display->onBuyItem.AddListener([self](std::string id) {
            if (StoreController* page = self.Get()) page->OnPurchaseItem(id);
        });
        entries_.push_back(std::move(entry));
    }
}

void StoreController::HideItems() {
    for (Entry& e : entries_) {
        // Disconnected before the copy goes back to the pool; otherwise a reused entry would keep
        // its old listener and one press would request two purchases.
        if (StoreItemDisplay* d = e.display.Get()) d->onBuyItem.RemoveListener(e.listener);
        if (GameObject* go = e.object.Get(); go && pool_) pool_->Despawn(go);
    }
    entries_.clear();
}

std::vector<StoreItemDisplay*> StoreController::Entries() const {
    std::vector<StoreItemDisplay*> out;
    for (const Entry& e : entries_)
        if (StoreItemDisplay* d = e.display.Get()) out.push_back(d);
    return out;
}

void StoreController::OnIAPInitialized(const std::vector<IAPItem>& items) { ShowItems(items); }

void StoreController::OnIAPInitFailed(IAPResult result) {
    switch (result) {
        case IAPResult::Failed: Notify(GS::Failed, GS::IAPFailed); break;
        case IAPResult::Unavailable: Notify(GS::Ooops, GS::IAPUnavailable); break;
        // Covers every other result, so a failed start always tries to tell the player something.
        default: Notify(GS::Error, GS::IAPUnknown); break;
    }
}

void StoreController::OnPurchaseItem(const std::string& productId) {
    IAPManager* iap = iapManager_.Get();
    if (!iap) return;
    Ref<StoreController> self(this);
    // The product id was sent by the pressed entry. The answer may come much later, after the
    // entry has been given back, so the callback uses nothing of the entry.
    iap->Purchase(productId, [self](const std::string& id, IAPResult result) {
        if (StoreController* page = self.Get()) page->OnPurchaseComplete(id, result);
    });
}

void StoreController::OnPurchaseComplete(const std::string& /*productId*/, IAPResult result) {
    // Names every result and has no default, so a compiler that checks enum switches can point out
    // a newly added one.
    switch (result) {
        case IAPResult::Success: Notify(GS::Success, GS::IAPPurchaseSuccess); break;
        case IAPResult::Failed: Notify(GS::Failed, GS::IAPFailed); break;
        case IAPResult::AlreadyOnQueue: Notify(GS::Ooops, GS::IAPOnQueue); break;
        case IAPResult::IDNotFound:
        case IAPResult::Unavailable: Notify(GS::Ooops, GS::IAPItemNotFound); break;
        case IAPResult::Cancelled: Notify(GS::Failed, GS::IAPCancelled); break;
        case IAPResult::Unknown:
        case IAPResult::NotInitialized: Notify(GS::Error, GS::IAPUnknown); break;
    }
}

void StoreController::Notify(const char* title, const char* message) {
    // Without a template the text goes to the log, so the outcome is not lost.
    if (!notificationTemplate) {
        LE::LogError(*this, std::string("no notification template for: ") + title + " " + message);
        return;
    }
    GameObject* dialog = World::Current().Instantiate(*notificationTemplate);
    Notification* n = dialog ? dialog->GetComponent<Notification>() : nullptr;
    if (!n) {
        LE::LogError(*this, "the notification template has no Notification");
        return;
    }
    // With no callback, the dialog's button destroys the dialog, so the page need not keep track
    // of it.
    n->Show(title, message, nullptr);
}

}  // namespace Vexbrum
