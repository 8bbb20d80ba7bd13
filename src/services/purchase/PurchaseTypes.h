#pragma once
// PurchaseTypes: the records a store and its listener exchange: product definitions and
// products, failure reasons, and the answer for one bought product (its transaction id and
// signed receipt).

#include <map>
#include <string>

namespace vx::services {

enum class ProductType { Consumable = 0, NonConsumable = 1, Subscription = 2 };

// Store names under which a product's store-specific id is given.
inline constexpr const char* AppleAppStore = "AppleAppStore";
inline constexpr const char* GooglePlay = "GooglePlay";
// The store the sandbox stands in for: its products are looked up by the catalogue id.
inline constexpr const char* SandboxStoreName = "SandboxStore";

// What the game asks the store for.
struct ProductDefinition {
    std::string id;
    ProductType type = ProductType::Consumable;
    std::map<std::string, std::string> storeIds;  // store name -> store-specific id
};

// What the store shows for a product, in the player's locale.
struct ProductMetadata {
    std::string localizedTitle;
    std::string localizedDescription;
    std::string localizedPriceString;
    double localizedPrice = 0;
    std::string isoCurrencyCode;  // ISO 4217
};

struct Product {
    ProductDefinition definition;
    std::string storeSpecificId;
    bool availableToPurchase = false;
    ProductMetadata metadata;
};

enum class InitializationFailureReason { PurchasingUnavailable = 0, NoProductsAvailable = 1, AppNotKnown = 2 };

enum class PurchaseFailureReason {
    PurchasingUnavailable = 0,
    ExistingPurchasePending = 1,
    ProductUnavailable = 2,
    SignatureInvalid = 3,
    UserCancelled = 4,
    PaymentDeclined = 5,
    DuplicateTransaction = 6,
    Unknown = 7,
};

// What the listener answers for a bought product. Complete: the store forgets it. Pending:
// the store keeps it and delivers it again at the next start unless ConfirmPendingPurchase
// names it first.
enum class PurchaseProcessingResult { Complete = 0, Pending = 1 };

// One bought product as the store reports it. `receipt` is the JSON text the store signed,
// `signature` its HMAC-SHA256 in lower-case hex (see Receipt.h).
struct PurchaseEvent {
    Product product;
    std::string transactionID;
    std::string receipt;
    std::string signature;
};

const char* ToString(ProductType t);
const char* ToString(InitializationFailureReason r);
const char* ToString(PurchaseFailureReason r);
// The definition in text form for logs: "id: X, storeSpecificId: Y, type: Consumable".
std::string DescribeProduct(const Product& p);

}  // namespace vx::services
