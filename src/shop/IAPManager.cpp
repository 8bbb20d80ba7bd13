/*
 * Runs the coin store: it loads and checks the catalogue, starts a sandbox store, passes purchases
 * to it and grants their content. The store reports back through OnInitialized, ProcessPurchase
 * and the failure methods. Purchase parks each caller's callback in purchaseDictionary under the
 * product id, and FinishPurchase takes it out and answers it. A transaction is completed with the
 * store once the save record holding it has been written; until then it waits in awaitingDisk_,
 * which Update works through.
 */
#include "shop/IAPManager.h"

#include <stdexcept>

#include "app/GameHandler.h"
#include "core/LoggingExtensions.h"
#include "engine/Application.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "services/purchase/Receipt.h"
#include "services/purchase/SandboxStore.h"
#include "shop/IAPCatalogue.h"
#include "shop/SandboxPurchaseDialog.h"

namespace Vexbrum {

using namespace vx::engine;
namespace LE = VexScripts::LoggingExtensions;
namespace svc = vx::services;
using VexScripts::IAP::IAPResult;

VX_REGISTER(IAPManager)

void IAPManager::Describe(Describer<IAPManager>& d) {
    d.Field("catalogueAsset", &IAPManager::catalogueAsset);
    d.Field("storeSettingsAsset", &IAPManager::storeSettingsAsset);
    d.Field("sandboxDialogTemplate", &IAPManager::sandboxDialogTemplate);
    d.Field("definitions", &IAPManager::definitions).InspectOnly();
    d.Field("isInitializing", &IAPManager::isInitializing).InspectOnly();
}

void IAPManager::Awake() { Initialize(); }

void IAPManager::OnDestroy() {
    // The store was given this manager as its listener in Initialize, so it is shut down before
    // the manager goes away.
    if (store_) store_->Shutdown();
}

void IAPManager::Update() {
    // Unscaled time keeps the store running while the game's own time is slowed or stopped.
    if (store_) store_->Update(World::Current().unscaledTime);
    ConfirmGrantsOnDisk();
}

// Clears the flag before telling listeners, so one of them may call Initialize again straight
// away.
void IAPManager::Fail(IAPResult result) {
    isInitializing = false;
    OnIAPInitFailed.Invoke(result);
}

void IAPManager::Initialize() {
    // A second call does nothing during or after a successful start. The flag stays set until
    // OnInitialized, OnInitializeFailed or Fail clears it.
    if (Initialized() || isInitializing) return;
    isInitializing = true;
    LE::Log(*this, "Initializing IAP Manager");

    const auto catalogue = Resources::Load<VexScripts::IAP::IAPCatalogue>(catalogueAsset);
    std::string error;
    if (!catalogue) {
        LE::LogError(*this, "coin store catalogue '" + catalogueAsset +
                                "' is missing or cannot be read; nothing is on sale");
        Fail(IAPResult::Unavailable);
        return;
    }
    if (!catalogue->Validate(error)) {
        LE::LogError(*this, "coin store catalogue '" + catalogueAsset + "' is refused: " + error + "; nothing is on sale");
        Fail(IAPResult::Unavailable);
        return;
    }
    // A store left from an earlier failed attempt is used again; just the catalogue is loaded
    // afresh.
    if (!store_) {
        const auto settings = Resources::Load<svc::SandboxStoreSettings>(storeSettingsAsset);
        if (!settings) {
            LE::LogError(*this, "store settings '" + storeSettingsAsset + "' are missing or cannot be read");
            Fail(IAPResult::Unavailable);
            return;
        }
        if (!settings->Validate(error)) {
            LE::LogError(*this, "store settings '" + storeSettingsAsset + "' are refused: " + error);
            Fail(IAPResult::Unavailable);
            return;
        }
        auto sandbox = std::make_unique<svc::SandboxStore>(
            settings, Application::persistentDataPath() + "/" + settings->ledgerFile);
        // The store may ask after the manager is gone. The Ref detects that, and the purchase is
        // answered as "Cancelled" so it is not left waiting for an outcome.
        Ref<IAPManager> self(this);
        sandbox->SetOutcomeChooser([self](const svc::Product& product, std::function<void(const std::string&)> answer) {
            if (IAPManager* manager = self.Get()) manager->AskSandboxOutcome(product, std::move(answer));
            else answer("Cancelled");
        });
        store_ = std::move(sandbox);
    }
    // Set before the store starts, because its callbacks depend on them: OnInitialized pairs
    // products from definitions, and ProcessPurchase checks receipts with receiptKey_.
    definitions = catalogue->definitions;
    receiptKey_ = catalogue->receiptKey;

    std::vector<svc::ProductDefinition> products;
    for (const auto& def : definitions) {
        svc::ProductDefinition p;
        p.id = def.id;
        // Validate has let through three type names, so what falls to the last case is
        // "Consumable".
        p.type = def.type == "NonConsumable"  ? svc::ProductType::NonConsumable
                 : def.type == "Subscription" ? svc::ProductType::Subscription
                                              : svc::ProductType::Consumable;
        p.storeIds[svc::AppleAppStore] = def.appleStoreID;
        p.storeIds[svc::GooglePlay] = def.googleStoreID;
        products.push_back(std::move(p));
    }
    store_->Initialize(products, this);
}

// Each path hands on an answer: the dialog receives the callback, and a missing template or dialog
// component answers "Cancelled" at once.
void IAPManager::AskSandboxOutcome(const svc::Product& product, std::function<void(const std::string&)> answer) {
    const auto tpl = Resources::LoadTemplate(sandboxDialogTemplate);
    GameObject* dialog = tpl ? World::Current().Instantiate(*tpl) : nullptr;
    SandboxPurchaseDialog* sheet = dialog ? dialog->GetComponent<SandboxPurchaseDialog>() : nullptr;
    if (!sheet) {
        LE::LogError(*this, "no sandbox purchase dialog '" + sandboxDialogTemplate + "': the purchase is cancelled");
        answer("Cancelled");
        return;
    }
    sheet->Show(product.metadata.localizedTitle, product.metadata.localizedPriceString, std::move(answer));
}

void IAPManager::OnInitialized(svc::Store& store) {
    controller_ = &store;
    availableItems_.clear();
    for (const auto& def : definitions) {
        // Products the store does not know or does not offer are left out, so the list can be
        // shorter than the catalogue while keeping its order.
        const svc::Product* p = store.FindProduct(def.id);
        if (p && p->availableToPurchase) availableItems_.push_back(IAPItem{def, *p});
    }
    // Cleared before listeners run, so they find the manager ready and the item list complete.
    isInitializing = false;
    LE::Log(*this, "Initialized.");
    OnIAPInitialized.Invoke(availableItems_);
}

void IAPManager::OnInitializeFailed(svc::InitializationFailureReason reason) {
    isInitializing = false;
    LE::LogError(*this, svc::ToString(reason));
    // The names do not map one to one: NoProductsAvailable becomes Failed, and any reason other
    // than these two becomes Unknown.
    const IAPResult result = reason == svc::InitializationFailureReason::PurchasingUnavailable ? IAPResult::Unavailable
                             : reason == svc::InitializationFailureReason::NoProductsAvailable ? IAPResult::Failed
                                                                                               : IAPResult::Unknown;
    OnIAPInitFailed.Invoke(result);
}

// A refused request is answered at once through the callback. An accepted one is answered later by
// FinishPurchase, when the store delivers the purchase or reports a failure.
void IAPManager::Purchase(const std::string& productId, PurchaseCallback callback) {
    auto answer = [&](IAPResult r) {
        if (callback) callback(productId, r);
    };
    try {
        if (!Initialized()) {
            answer(IAPResult::NotInitialized);
            LE::LogError(*this, "Purchase of " + productId + " failed.. Error Message: Initialize IAP Manager first");
            return;
        }
        const svc::Product* product = controller_->FindProduct(productId);
        if (!product || !product->availableToPurchase) {
            answer(IAPResult::IDNotFound);
            LE::LogError(*this, "Purchase of " + productId +
                                    " failed..  Error Message: Not purchasing product, either is not found or is not "
                                    "available for purchase");
            return;
        }
        LE::Log(*this, "Purchasing " + svc::DescribeProduct(*product) + " asynchronously..");
        // One request per product at a time: the second caller gets AlreadyOnQueue and the first
        // one's callback stays in place.
        if (purchaseDictionary.contains(productId)) {
            answer(IAPResult::AlreadyOnQueue);
            return;
        }
        // An empty callback still marks the product as pending: a second press is refused.
        purchaseDictionary[productId] = std::move(callback);
        // The entry has to exist before this call: the store may report back from inside it, and
        // OnPurchaseFailed ignores products with no entry.
        controller_->InitiatePurchase(productId);
    } catch (const std::exception& e) {
        answer(IAPResult::Unknown);
        LE::LogError(*this, "Purchase of " + productId + " failed.. Error Message: " + e.what());
    }
}

// The pointer leads into availableItems_ and is no longer valid once OnInitialized refills that
// list.
const VexScripts::IAP::IAPItem* IAPManager::FindItem(const std::string& productId) const {
    for (const IAPItem& item : availableItems_)
        if (item.ItemID() == productId) return &item;
    return nullptr;
}

const VexScripts::IAP::IAPItem& IAPManager::GetItemByID(const std::string& productId) const {
    if (const IAPItem* item = FindItem(productId)) return *item;
    throw std::logic_error("Cannot find an item with id: " + productId);
}

// Throws std::logic_error through GetItemByID when the product is not among the available items.
void IAPManager::RewardItem(const std::string& productId) { GetItemByID(productId).Award(); }

void IAPManager::FinishPurchase(const std::string& productId, IAPResult result) {
    const auto it = purchaseDictionary.find(productId);
    if (it == purchaseDictionary.end()) return;
    // The callback is taken out and its entry erased before it runs, so it can start another
    // purchase of the same product without being refused as AlreadyOnQueue. A product with no
    // entry, such as one the store delivers unasked, gets no answer.
    const PurchaseCallback cb = std::move(it->second);
    purchaseDictionary.erase(it);
    if (cb) cb(productId, result);
}

// Checks the receipt, the product, the save record and earlier grants, in that order, before
// anything is given. Complete lets the store close the transaction; Pending leaves it open, to be
// delivered again or confirmed later.
svc::PurchaseProcessingResult IAPManager::ProcessPurchase(const svc::PurchaseEvent& purchase) {
    const std::string& id = purchase.product.definition.id;
    const std::string& tx = purchase.transactionID;

    // Refusals keep the purchase with the store (Pending): nothing is granted and nothing lost.
    svc::Receipt::Payload receipt;
    std::string why;
    // The order matters: the receipt is parsed once its signature holds, and its fields are
    // compared once it is parsed. Parse passes its reason out through why, so its branch is empty.
    // An empty why afterwards means the receipt is accepted.
    if (!svc::Receipt::Verify(receiptKey_, purchase.receipt, purchase.signature)) why = "its signature does not verify";
    else if (!svc::Receipt::Parse(purchase.receipt, receipt, &why)) {
    } else if (receipt.transactionId != tx || receipt.productId != id)
        why = "it names another transaction or product";
    if (!why.empty()) {
        LE::LogError(*this, "Purchase of " + id + " refused: the receipt of transaction " + tx + " is not valid (" + why +
                                "); nothing is granted");
        FinishPurchase(id, IAPResult::IDNotFound);
        return svc::PurchaseProcessingResult::Pending;
    }
    const IAPItem* item = FindItem(id);
    if (!item) {
        LE::LogError(*this, "Purchase of " + id + " refused: transaction " + tx +
                                " names no product of the catalogue; nothing is granted");
        FinishPurchase(id, IAPResult::IDNotFound);
        return svc::PurchaseProcessingResult::Pending;
    }
    GameHandler* shell = GameHandler::Instance();
    // The request is not answered here, so its entry stays in purchaseDictionary and the product
    // still counts as being bought.
    if (!shell || !shell->playerData) {
        LE::LogError(*this, "Purchase of " + id + ": no save record to grant transaction " + tx + " to; kept for later");
        return svc::PurchaseProcessingResult::Pending;
    }
    SaveAsset& save = shell->PlayerData();
    // The save record remembers transaction ids, so a purchase delivered twice, even after a
    // restart, is granted once.
    if (save.HasGrantedTransaction(tx)) {
        LE::Log(*this, "Purchase of " + id + ": transaction " + tx + " was granted before; nothing more is granted.");
        // The id may be in memory but not yet written. Completing now would lose the purchase if
        // the game closed before the write, so ConfirmGrantsOnDisk does it later.
        for (const AwaitingDisk& a : awaitingDisk_)
            if (a.transactionID == tx) return svc::PurchaseProcessingResult::Pending;  // confirmed once written
        return svc::PurchaseProcessingResult::Complete;
    }

    const std::uint64_t writesBefore = save.writeCount();
    // Recorded before the award, because the award may save by itself; that write then carries
    // both the id and the content.
    save.AddGrantedTransaction(tx);
    item->Award();
    if (save.writeCount() == writesBefore) shell->SavePlayerData();  // content that wrote nothing itself
    // With 7 writes before, a count of 8 means the grant is on disk and Complete is returned. If
    // it is still 7, the transaction waits for write 8 and Pending is returned.
    const bool onDisk = save.writeCount() > writesBefore;
    if (!onDisk) awaitingDisk_.push_back({tx, writesBefore + 1});

    // Purchases without a waiting request are granted too, just without an answer. Success is
    // reported even when the write is still outstanding, because the content is already in the
    // record in memory.
    if (purchaseDictionary.contains(id)) {
        FinishPurchase(id, IAPResult::Success);
        LE::Log(*this, "Purchase of " + id + " Success.");
    }
    return onDisk ? svc::PurchaseProcessingResult::Complete : svc::PurchaseProcessingResult::Pending;
}

// Completes grants that ProcessPurchase left Pending. Any later write will do, since the record in
// memory already holds their ids.
void IAPManager::ConfirmGrantsOnDisk() {
    if (awaitingDisk_.empty() || !controller_) return;
    GameHandler* shell = GameHandler::Instance();
    if (!shell || !shell->playerData) return;
    SaveAsset& save = shell->PlayerData();
    // Confirming inside the predicate removes an entry in the same pass, so it is confirmed once.
    std::erase_if(awaitingDisk_, [&](const AwaitingDisk& a) {
        if (save.writeCount() < a.writeCount) return false;
        controller_->ConfirmPendingPurchase(a.transactionID);
        return true;
    });
    // A failed write is not retried by anyone else: ask again now and then.
    const double now = World::Current().unscaledTime;
    // Saves again after a failed write, at most once per 2 units of time: a retry at 10 sets the
    // next to 12, and frames in between skip it.
    if (!awaitingDisk_.empty() && save.lastWriteFailed() && now >= nextSaveRetry_) {
        nextSaveRetry_ = now + 2;
        shell->SavePlayerData();
    }
}

void IAPManager::OnPurchaseFailed(const svc::Product& product, svc::PurchaseFailureReason reason) {
    const std::string& id = product.definition.id;
    // A failure nobody here is waiting for is dropped without a log line or an answer.
    if (!purchaseDictionary.contains(id)) return;
    using R = svc::PurchaseFailureReason;
    // Several reasons share a result: an invalid signature gives IDNotFound, as a refused receipt
    // does in ProcessPurchase, and both a pending purchase and a duplicate transaction give
    // AlreadyOnQueue. The initial Unknown covers values the switch does not list.
    IAPResult result = IAPResult::Unknown;
    switch (reason) {
        case R::PurchasingUnavailable: result = IAPResult::NotInitialized; break;
        case R::ExistingPurchasePending: result = IAPResult::AlreadyOnQueue; break;
        case R::ProductUnavailable: result = IAPResult::Unavailable; break;
        case R::SignatureInvalid: result = IAPResult::IDNotFound; break;
        case R::UserCancelled: result = IAPResult::Cancelled; break;
        case R::PaymentDeclined: result = IAPResult::Failed; break;
        case R::DuplicateTransaction: result = IAPResult::AlreadyOnQueue; break;
        case R::Unknown: result = IAPResult::Unknown; break;
    }
    LE::LogError(*this, "Purchase Failed for product " + product.storeSpecificId +
                            ". Purchase Failure Reason: " + svc::ToString(reason));
    FinishPurchase(id, result);
}

}  // namespace Vexbrum
