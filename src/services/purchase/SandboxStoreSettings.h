#pragma once
// SandboxStoreSettings: the data asset that configures the sandbox store (assets/data/
// IAP/SandboxStore.json): the products it sells and how it answers. Outcomes are chosen here,
// so a headless run or a test picks success, cancel, failure or a pending purchase by
// setting, and the window shows the same answers.
//
//   initialization   "Success" | "PurchasingUnavailable" | "NoProductsAvailable" | "AppNotKnown"
//   purchaseOutcome  "Success" | "Cancelled" | "Failed" | "Pending" | "Ask"
//                    (Pending: the purchase waits `pendingSeconds`, then succeeds, as a
//                    purchase waiting for a parent's approval does; Ask: the player picks one
//                    of the four in a dialog for each purchase)
//   receiptKey       the HMAC key receipts are signed with; empty: nothing can be sold

#include <string>
#include <vector>

#include "engine/DataAsset.h"

namespace vx::services {

struct SandboxProduct {
    VX_RECORD(SandboxProduct)
public:
    std::string id;  // the catalogue id (the sandbox has no store-specific ids of its own)
    std::string title;
    std::string description;
    std::string priceString;
    double price = 0;
    std::string currencyCode;
    bool available = true;

    static void Describe(vx::engine::Describer<SandboxProduct>& d);
};

class SandboxStoreSettings : public vx::engine::DataAsset {
    VX_TYPE(SandboxStoreSettings, vx::engine::DataAsset)
public:
    std::vector<SandboxProduct> products;
    std::string initialization = "Success";
    float initializationSeconds = 0.5f;  // from Initialize to its answer, game seconds
    std::string purchaseOutcome = "Success";
    float answerSeconds = 1;    // from InitiatePurchase to the answer, game seconds
    float pendingSeconds = 10;  // a Pending purchase's wait before it succeeds, game seconds
    std::string receiptKey;
    std::string ledgerFile = "SandboxStore.ledger";  // in the data folder: the store's own books

    // False with one line naming the first fault: an unknown outcome, a product without an
    // id or named twice, an empty key.
    bool Validate(std::string& error) const;

    static void Describe(vx::engine::Describer<SandboxStoreSettings>& d);
};

}  // namespace vx::services
