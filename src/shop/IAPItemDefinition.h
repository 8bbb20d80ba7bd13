#pragma once
// IAPItemDefinition: one product of the coin store's catalogue: its id, type, the ids the two
// phone stores know it by, its picture and what it gives.

#include <memory>
#include <string>

#include "engine/FieldCodec.h"
#include "shop/IAPContent.h"

namespace VexScripts::IAP {

struct IAPItemDefinition {
    VX_RECORD(IAPItemDefinition)
public:
    std::string image;  // sprite name of the product's picture
    std::shared_ptr<IAPContent> content;
    std::string id;
    std::string type = "Consumable";  // "Consumable", "NonConsumable", "Subscription"
    std::string appleStoreID;
    std::string googleStoreID;

    static void Describe(vx::engine::Describer<IAPItemDefinition>& d);
};

}  // namespace VexScripts::IAP
