/*
 * Defines a coin package that, when awarded, raises the player's balance, has the record saved and
 * then announces the change.
 */
#include "shop/CoinPackageContent.h"

#include <limits>

#include "app/GameHandler.h"
#include "core/GameMessages.h"
#include "core/LoggingExtensions.h"
#include "core/VexMessaging.h"

namespace VexScripts::IAP {

namespace LE = VexScripts::LoggingExtensions;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessaging;

VX_REGISTER(IAPContent)
VX_REGISTER(CoinPackageContent)

void CoinPackageContent::Describe(vx::engine::Describer<CoinPackageContent>& d) {
    d.Field("coinAmount", &CoinPackageContent::coinAmount).Min(1);
}

// Rules out amounts of 0 or below, which would leave the balance unchanged or lower it.
bool CoinPackageContent::IsValid(std::string& error) const {
    if (coinAmount > 0) return true;
    error = "coinAmount must be above 0";
    return false;
}

void CoinPackageContent::Award() {
    Vexbrum::GameHandler* shell = Vexbrum::GameHandler::Instance();
    if (!shell || !shell->playerData) {
        LE::LogError(*this, "no save record to award coins to");
        return;
    }
    LE::Log(*this, "Awarding coin: " + std::to_string(coinAmount));
    Vexbrum::SaveAsset& save = shell->PlayerData();
    // Added in 64 bits and then capped, so a large balance cannot wrap to a negative one:
    // 2147483600 + 100 is stored as 2147483647. The broadcast below still reports the full 100.
    const std::int64_t total = static_cast<std::int64_t>(save.Coins()) + coinAmount;
    save.SetCoins(static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max())));
    shell->SavePlayerData();
    LE::Log(*this, "Coin Awarded.");
    VexMessaging::BroadcastGlobalEvent(GameMessages::EventOnCoinsUpdated, static_cast<int>(coinAmount));
}

}  // namespace VexScripts::IAP
