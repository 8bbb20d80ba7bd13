#pragma once
// IAPCatalogue: the coin store's catalogue (assets/data/IAP/Catalogue.json): the products in
// display order and the key purchase receipts are checked with.

#include <string>
#include <vector>

#include "engine/DataAsset.h"
#include "shop/IAPItemDefinition.h"

namespace VexScripts::IAP {

class IAPCatalogue : public vx::engine::DataAsset {
    VX_TYPE(IAPCatalogue, vx::engine::DataAsset)
public:
    std::vector<IAPItemDefinition> definitions;
    std::string receiptKey;  // HMAC-SHA256 key of the store's receipts

    // False with one line naming the first fault: no products, a product without id or
    // content, an unknown type, an id named twice, no receipt key.
    bool Validate(std::string& error) const;

    static void Describe(vx::engine::Describer<IAPCatalogue>& d);
};

}  // namespace VexScripts::IAP
