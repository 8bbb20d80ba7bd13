#pragma once
// Store: the in-app purchase service as the game sees it. One store per run; every call and
// every callback happens on the main thread: the store only answers from Update, which its
// owner calls once per frame.
//
// Life of a store: Initialize(definitions, listener) -> later, from Update, exactly one of
// OnInitialized (the products are known) or OnInitializeFailed. After OnInitialized,
// InitiatePurchase(id) -> later ProcessPurchase (bought) or OnPurchaseFailed. A bought
// product stays the store's until the listener answers Complete, or answers Pending and
// later calls ConfirmPendingPurchase: one not yet confirmed is delivered again after the
// next Initialize (a purchase finished while the game was closed arrives the same way).

#include <string>
#include <vector>

#include "services/purchase/PurchaseTypes.h"

namespace vx::services {

class Store;

class StoreListener {
public:
    virtual ~StoreListener() = default;
    virtual void OnInitialized(Store& store) = 0;
    virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
    virtual PurchaseProcessingResult ProcessPurchase(const PurchaseEvent& purchase) = 0;
    virtual void OnPurchaseFailed(const Product& product, PurchaseFailureReason reason) = 0;
};

class Store {
public:
    virtual ~Store() = default;
    // `listener` must outlive the store or be detached with Shutdown.
    virtual void Initialize(const std::vector<ProductDefinition>& definitions, StoreListener* listener) = 0;
    // The products of the catalogue the store knows, in catalogue order.
    virtual const std::vector<Product>& Products() const = 0;
    virtual const Product* FindProduct(const std::string& id) const = 0;
    virtual void InitiatePurchase(const std::string& productId) = 0;
    virtual void ConfirmPendingPurchase(const std::string& transactionID) = 0;
    // Delivers the answers that are due at `now` (seconds, the owner's clock).
    virtual void Update(double now) = 0;
    // No callback after this.
    virtual void Shutdown() = 0;
};

}  // namespace vx::services
