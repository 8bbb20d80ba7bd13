/*
 * Turns the purchase enums and a product into text for messages. The three ToString overloads
 * return string literals, so the caller has nothing to free, and DescribeProduct uses the
 * ProductType one to build its line.
 */
#include "services/purchase/PurchaseTypes.h"

namespace vx::services {

const char* ToString(ProductType t) {
    switch (t) {
        case ProductType::Consumable: return "Consumable";
        case ProductType::NonConsumable: return "NonConsumable";
        case ProductType::Subscription: return "Subscription";
    }
    // Reached for a value outside the enum, such as one cast from the integer 3. With no default
    // case above, a compiler can still warn when a new enumerator is left out of the switch.
    return "Unknown";
}

const char* ToString(InitializationFailureReason r) {
    switch (r) {
        case InitializationFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
        case InitializationFailureReason::NoProductsAvailable: return "NoProductsAvailable";
        case InitializationFailureReason::AppNotKnown: return "AppNotKnown";
    }
    return "Unknown";
}

const char* ToString(PurchaseFailureReason r) {
    switch (r) {
        case PurchaseFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
        case PurchaseFailureReason::ExistingPurchasePending: return "ExistingPurchasePending";
        case PurchaseFailureReason::ProductUnavailable: return "ProductUnavailable";
        case PurchaseFailureReason::SignatureInvalid: return "SignatureInvalid";
        case PurchaseFailureReason::UserCancelled: return "UserCancelled";
        case PurchaseFailureReason::PaymentDeclined: return "PaymentDeclined";
        case PurchaseFailureReason::DuplicateTransaction: return "DuplicateTransaction";
        case PurchaseFailureReason::Unknown: return "Unknown";
    }
    // The same text as the Unknown reason, so a log cannot tell that reason from an out-of-range
    // value.
    return "Unknown";
}

std::string DescribeProduct(const Product& p) {
    return "id: " + p.definition.id + ", storeSpecificId: " + p.storeSpecificId + ", type: " + ToString(p.definition.type);
}

}  // namespace vx::services
