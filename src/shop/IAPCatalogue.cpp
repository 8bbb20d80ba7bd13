/*
 * Registers the catalogue's fields and checks a loaded catalogue before anything is sold from it;
 * it also gives purchase results their names for messages. IAPManager calls Validate and puts
 * nothing on sale when it fails.
 */
#include "shop/IAPCatalogue.h"

#include <set>

#include "shop/IAPResult.h"

namespace VexScripts::IAP {

VX_REGISTER(IAPItemDefinition)
VX_REGISTER(IAPCatalogue)

void IAPItemDefinition::Describe(vx::engine::Describer<IAPItemDefinition>& d) {
    d.Field("image", &IAPItemDefinition::image);
    d.Field("content", &IAPItemDefinition::content);
    d.Field("id", &IAPItemDefinition::id);
    d.Field("type", &IAPItemDefinition::type);
    d.Field("appleStoreID", &IAPItemDefinition::appleStoreID);
    d.Field("googleStoreID", &IAPItemDefinition::googleStoreID);
}

void IAPCatalogue::Describe(vx::engine::Describer<IAPCatalogue>& d) {
    d.Field("definitions", &IAPCatalogue::definitions);
    d.Field("receiptKey", &IAPCatalogue::receiptKey);
}

// Stops at the first fault and leaves error untouched on success, so the return value decides, not
// the text.
bool IAPCatalogue::Validate(std::string& error) const {
    if (definitions.empty()) {
        error = "it names no product";
        return false;
    }
    if (receiptKey.empty()) {
        error = "receiptKey is empty: no receipt could be checked";
        return false;
    }
    std::set<std::string> seen;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const IAPItemDefinition& def = definitions[i];
        // Products count from 0: the third one, with id 'coins', is reported as "product 2
        // 'coins'". Without an id the position alone identifies it.
        const std::string where = "product " + std::to_string(i) + (def.id.empty() ? "" : " '" + def.id + "'");
        if (def.id.empty()) {
            error = where + " has no id";
            return false;
        }
        // insert reports false in second when the id is already in the set. Ids must be unique
        // because purchases are looked up by them.
        if (!seen.insert(def.id).second) {
            error = where + " is named twice";
            return false;
        }
        // IAPManager relies on this check: it treats any type other than the last two as a
        // consumable.
        if (def.type != "Consumable" && def.type != "NonConsumable" && def.type != "Subscription") {
            error = where + " has the unknown type '" + def.type + "'";
            return false;
        }
        if (!def.content) {
            error = where + " gives nothing (no content)";
            return false;
        }
        std::string why;
        if (!def.content->IsValid(why)) {
            error = where + ": " + why;
            return false;
        }
    }
    return true;
}

const char* ToString(IAPResult r) {
    switch (r) {
        case IAPResult::Unknown: return "Unknown";
        case IAPResult::Failed: return "Failed";
        case IAPResult::Success: return "Success";
        case IAPResult::AlreadyOnQueue: return "AlreadyOnQueue";
        case IAPResult::NotInitialized: return "NotInitialized";
        case IAPResult::IDNotFound: return "IDNotFound";
        case IAPResult::Unavailable: return "Unavailable";
        case IAPResult::Cancelled: return "Cancelled";
    }
    // Reached just for a value outside the enumerators. Leaving default out of the switch lets
    // compilers warn when a new result has no name.
    return "Unknown";
}

}  // namespace VexScripts::IAP
