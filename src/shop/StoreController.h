#pragma once
// StoreController: the coin store page of the shop. While enabled it lists the packages the
// purchase service reports as available (none until the service is initialised), starts a
// purchase when an entry's buy button is pressed, and reports every outcome, and a failed
// start of the service, in a Notification.
//
// Entries are copies of storeItemTemplate from the object pool on the page's own object,
// placed under the page one below the other (itemSpacing apart from firstItemY), taken when the
// items are shown and given back when they are hidden. An entry is connected to OnPurchaseItem
// while it is shown and disconnected when given back, so a reused entry still makes exactly
// one purchase request per press. Each entry is named after its product id.

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Template.h"
#include "shop/IAPManager.h"
#include "uikit/pool/ObjectPool.h"

namespace Vexbrum {

class StoreItemDisplay;

class StoreController : public vx::engine::Component {
    VX_TYPE(StoreController, vx::engine::Component)
public:
    using IAPItem = VexScripts::IAP::IAPItem;
    using IAPResult = VexScripts::IAP::IAPResult;

    std::shared_ptr<const vx::engine::Template> storeItemTemplate;
    std::shared_ptr<const vx::engine::Template> notificationTemplate;
    float firstItemY = -60;   // anchored y of the first entry's centre below the page's top, pixels
    float itemSpacing = 130;  // between entry centres, pixels

    void ShowItems(const std::vector<IAPItem>& items);
    void HideItems();
    void OnIAPInitialized(const std::vector<IAPItem>& items);
    void OnIAPInitFailed(IAPResult result);
    void OnPurchaseItem(const std::string& productId);
    void OnPurchaseComplete(const std::string& productId, IAPResult result);

    // The entries shown now, in order.
    std::vector<StoreItemDisplay*> Entries() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(vx::engine::Describer<StoreController>& d);

private:
    void Notify(const char* title, const char* message);
    struct Entry {
        vx::engine::Ref<vx::engine::GameObject> object;
        vx::engine::Ref<StoreItemDisplay> display;
        int listener = 0;  // its onBuyItem connection to this page
    };
    vx::engine::Ref<IAPManager> iapManager_;
    vx::engine::Ref<vx::uikit::ObjectPool> pool_;
    std::vector<Entry> entries_;
};

}  // namespace Vexbrum
