#pragma once
// GameStrings: the interface texts the game's code writes into labels and dialogs.

namespace Vexbrum::GameStrings {

// Car shop: the action button and the dialog shown when coins are short.
inline constexpr const char* ShopSelected = "Selected";
inline constexpr const char* ShopSelect = "Select";
inline constexpr const char* ShopWarning = "Shop Warning!";
inline constexpr const char* InsufficientCoins = "You have insufficient coins..";
inline constexpr const char* BuyCoins = "Buy Coins";
inline constexpr const char* Cancel = "Cancel";

// Coin store notifications: titles, then messages.
inline constexpr const char* Success = "Success";
inline constexpr const char* Error = "Error!";
inline constexpr const char* Ooops = "Ooops!";
inline constexpr const char* Failed = "Failed!";
inline constexpr const char* IAPUnavailable = "Coin store unavailable at the moment";
inline constexpr const char* IAPFailed = "Failed to connect to store. Please try again later.";
inline constexpr const char* IAPUnknown = "Unknown errror occurred, if error persist please contact support";
inline constexpr const char* IAPCancelled = "Transaction has beem cancelled.";
inline constexpr const char* IAPOnQueue = "Transaction already on queue";
inline constexpr const char* IAPPurchaseSuccess = "Purchase Successful!";
inline constexpr const char* IAPItemNotFound = "Package not found. Please contact support.";

}  // namespace Vexbrum::GameStrings
