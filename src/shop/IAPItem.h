/*
 * Copies both halves, so an item does not depend on the catalogue or the store's product list
 * staying alive. The id, picture and content come from the definition; the title, description and
 * price come from the store's localized metadata.
 */
#pragma once
// IAPItem: a product of the catalogue paired with what the store says about it.

#include <string>

#include "services/purchase/PurchaseTypes.h"
#include "shop/IAPItemDefinition.h"

namespace VexScripts::IAP {

struct IAPItem {
    IAPItemDefinition definition;
    vx::services::Product product;

    const std::string& ItemID() const { return definition.id; }
    const std::string& Image() const { return definition.image; }
    const std::string& Name() const { return product.metadata.localizedTitle; }
    const std::string& Description() const { return product.metadata.localizedDescription; }
    const std::string& PriceString() const { return product.metadata.localizedPriceString; }
    double Price() const { return product.metadata.localizedPrice; }
    const std::string& CurrencyCode() const { return product.metadata.isoCurrencyCode; }
    void Award() const {
        // An item without content awards nothing, silently.
        if (definition.content) definition.content->Award();
    }
};

}  // namespace VexScripts::IAP
