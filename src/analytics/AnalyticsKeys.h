/*
 * Holds the parameter names that AnalyticsEvent's static helpers pass to AddParameter; these
 * strings go out with the event, so changing one changes the data sent.
 */
#pragma once
// Names of the analytics events' parameters.

namespace VexScripts::Analytics::AnalyticsKeys {

inline constexpr const char* SessionLength = "Session Length";
inline constexpr const char* PurchasedItemID = "Item ID";
inline constexpr const char* PurchaseAmounnt = "Amount";
inline constexpr const char* PurchaseRemainingCash = "Remaining Coins After Purchase";
inline constexpr const char* GameScore = "Game Score";
inline constexpr const char* GameCoins = "Game Coins";

}  // namespace VexScripts::Analytics::AnalyticsKeys
