#pragma once
// IAPManager: the coin store's side of the purchase service. It lives on the shell's object,
// so the store starts once per run (when the manager is created) and stays ready for every
// visit to the coin store. It keeps at most one pending purchase per product, checks every
// bought product's receipt, and grants each store transaction exactly once.
//
// States: not initialised -> initialising (Initialize) -> initialised for the rest of the
// run, or back to not initialised after a failure (a later Initialize tries again). A
// purchase is pending from Purchase until the store reports success or failure for its id.
//
// Grant once: a bought product is granted only when its receipt verifies under the
// catalogue's key and names this transaction and product. The transaction id is noted in the
// save record together with the coins, so both reach the disk in one write; the store is told
// the purchase is complete only once that write is done. A transaction already noted grants
// nothing; one the game never confirmed (it was killed) comes back from the store at the next
// start and is granted then. Store answers arrive from Update, on the main thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "car/CallbackList.h"
#include "engine/Component.h"
#include "services/purchase/Store.h"
#include "shop/IAPItem.h"
#include "shop/IAPResult.h"

namespace Vexbrum {

class IAPManager : public vx::engine::Component, public vx::services::StoreListener {
    VX_TYPE(IAPManager, vx::engine::Component)
public:
    using IAPResult = VexScripts::IAP::IAPResult;
    using IAPItem = VexScripts::IAP::IAPItem;
    // Called exactly once per Purchase, with the product id and the outcome.
    using PurchaseCallback = std::function<void(const std::string& productId, IAPResult result)>;

    // Data assets by name: the catalogue and the store's settings.
    std::string catalogueAsset = "IAP/Catalogue";
    std::string storeSettingsAsset = "IAP/SandboxStore";
    // The template of the sandbox store's purchase sheet, shown when its settings say "Ask".
    std::string sandboxDialogTemplate = "SandboxPurchaseDialog";

    std::vector<VexScripts::IAP::IAPItemDefinition> definitions;  // the catalogue, in display order
    bool isInitializing = false;
    std::map<std::string, PurchaseCallback> purchaseDictionary;

    CallbackList<std::vector<IAPItem>> OnIAPInitialized;
    CallbackList<IAPResult> OnIAPInitFailed;

    bool Initialized() const { return controller_ != nullptr; }
    const std::vector<IAPItem>& AvailableItems() const { return availableItems_; }

    // Starts the store once: nothing while initialised or initialising. A catalogue or store
    // settings that are missing or malformed are logged and reported at once as Unavailable.
    void Initialize();
    // `callback` may be empty.
    void Purchase(const std::string& productId, PurchaseCallback callback);
    // Throws std::logic_error "Cannot find an item with id: <id>" when none is available.
    const IAPItem& GetItemByID(const std::string& productId) const;
    void RewardItem(const std::string& productId);

    // Store listener.
    void OnInitialized(vx::services::Store& store) override;
    void OnInitializeFailed(vx::services::InitializationFailureReason reason) override;
    vx::services::PurchaseProcessingResult ProcessPurchase(const vx::services::PurchaseEvent& purchase) override;
    void OnPurchaseFailed(const vx::services::Product& product, vx::services::PurchaseFailureReason reason) override;

    // Transactions granted in memory whose save write has not landed yet.
    std::size_t GrantsAwaitingDisk() const { return awaitingDisk_.size(); }
    vx::services::Store* StoreForTests() const { return store_.get(); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    static void Describe(vx::engine::Describer<IAPManager>& d);

private:
    struct AwaitingDisk {
        std::string transactionID;
        std::uint64_t writeCount;  // the save record's write count that carries the grant
    };
    void Fail(IAPResult result);
    void FinishPurchase(const std::string& productId, IAPResult result);
    const IAPItem* FindItem(const std::string& productId) const;
    void ConfirmGrantsOnDisk();
    void AskSandboxOutcome(const vx::services::Product& product, std::function<void(const std::string&)> answer);

    std::unique_ptr<vx::services::Store> store_;
    vx::services::Store* controller_ = nullptr;
    std::string receiptKey_;
    std::vector<IAPItem> availableItems_;
    std::vector<AwaitingDisk> awaitingDisk_;
    double nextSaveRetry_ = 0;
};

}  // namespace Vexbrum
