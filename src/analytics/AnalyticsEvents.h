#pragma once
// Names of the analytics events the game sends.

namespace VexScripts::Analytics::AnalyticsEvents {

inline constexpr const char* UserSessionLength = "VB_UserSessionLength";
inline constexpr const char* UserPurchase = "VB_UserPurchase";
inline constexpr const char* UserGameData = "VB_UserGameData";

}  // namespace VexScripts::Analytics::AnalyticsEvents
