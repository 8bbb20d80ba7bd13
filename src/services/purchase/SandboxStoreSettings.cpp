/*
 * Ties the sandbox settings to named fields and checks them before use. The two Describe methods
 * pair each member with its field name and give prices and waiting times a minimum of 0. Validate
 * covers what a minimum cannot: allowed words, the key, the ledger name and the product ids.
 */
#include "services/purchase/SandboxStoreSettings.h"

#include <set>

namespace vx::services {

VX_REGISTER(SandboxProduct)
VX_REGISTER(SandboxStoreSettings)

void SandboxProduct::Describe(vx::engine::Describer<SandboxProduct>& d) {
    d.Field("id", &SandboxProduct::id);
    d.Field("title", &SandboxProduct::title);
    d.Field("description", &SandboxProduct::description);
    d.Field("priceString", &SandboxProduct::priceString);
    d.Field("price", &SandboxProduct::price).Min(0);
    d.Field("currencyCode", &SandboxProduct::currencyCode);
    d.Field("available", &SandboxProduct::available);
}

void SandboxStoreSettings::Describe(vx::engine::Describer<SandboxStoreSettings>& d) {
    d.Field("products", &SandboxStoreSettings::products);
    d.Field("initialization", &SandboxStoreSettings::initialization);
    // With 0 the answer is due at once but still waits for an Update.
    d.Field("initializationSeconds", &SandboxStoreSettings::initializationSeconds).Min(0);
    d.Field("purchaseOutcome", &SandboxStoreSettings::purchaseOutcome);
    d.Field("answerSeconds", &SandboxStoreSettings::answerSeconds).Min(0);
    d.Field("pendingSeconds", &SandboxStoreSettings::pendingSeconds).Min(0);
    d.Field("receiptKey", &SandboxStoreSettings::receiptKey);
    d.Field("ledgerFile", &SandboxStoreSettings::ledgerFile);
}

// Stops at the first fault and leaves `error` untouched on success. An empty product list passes;
// the store then answers NoProductsAvailable when initialization is "Success".
bool SandboxStoreSettings::Validate(std::string& error) const {
    // SandboxStore compares these words exactly, so case matters: "success" is refused.
    static const std::set<std::string> inits{"Success", "PurchasingUnavailable", "NoProductsAvailable", "AppNotKnown"};
    static const std::set<std::string> outcomes{"Success", "Cancelled", "Failed", "Pending", "Ask"};
    if (!inits.contains(initialization)) {
        error = "unknown initialization '" + initialization + "'";
        return false;
    }
    if (!outcomes.contains(purchaseOutcome)) {
        error = "unknown purchaseOutcome '" + purchaseOutcome + "'";
        return false;
    }
    // Receipt::Sign returns an empty signature for an empty key, and Receipt::Verify rejects that.
    if (receiptKey.empty()) {
        error = "receiptKey is empty: receipts cannot be signed";
        return false;
    }
    // Both "saves/a.ledger" and "a..b" are refused, the second because two dots are not accepted
    // anywhere in the name.
    if (ledgerFile.empty() || ledgerFile.find('/') != std::string::npos || ledgerFile.find("..") != std::string::npos) {
        error = "ledgerFile must be a plain file name in the data folder";
        return false;
    }
    std::set<std::string> seen;
    for (const SandboxProduct& p : products) {
        if (p.id.empty()) {
            error = "a product has no id";
            return false;
        }
        // The insert reports false for an id already seen. Ids must be unique because
        // SandboxStore::Initialize takes the first match, so a second entry would never be used.
        if (!seen.insert(p.id).second) {
            error = "product '" + p.id + "' is named twice";
            return false;
        }
    }
    return true;
}

}  // namespace vx::services
