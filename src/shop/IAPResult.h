#pragma once
// IAPResult: the outcome of the purchase service's start-up or of one purchase, as the coin
// store reports it to the player.

namespace VexScripts::IAP {

enum class IAPResult {
    Unknown = 0,
    Failed = 1,
    Success = 2,
    AlreadyOnQueue = 3,
    NotInitialized = 4,
    IDNotFound = 5,
    Unavailable = 6,
    Cancelled = 7,
};

const char* ToString(IAPResult r);

}  // namespace VexScripts::IAP
