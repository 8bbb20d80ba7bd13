/*
 * Keeps a text equal to the coin balance in the shell's save record. It listens for coin events
 * between OnEnable and OnDisable, and each refresh reads the whole balance again instead of adding
 * up changes.
 */
#include "shop/ShopCoinDisplay.h"

#include "app/GameHandler.h"
#include "core/Callback.h"
#include "core/ComponentExtensions.h"
#include "core/GameMessages.h"
#include "core/VexMessaging.h"

namespace Vexbrum {

using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessaging;

VX_REGISTER(ShopCoinDisplay)

void ShopCoinDisplay::Describe(vx::engine::Describer<ShopCoinDisplay>& d) {
    d.Field("coinDisplay", &ShopCoinDisplay::coinDisplay);
}

void ShopCoinDisplay::Awake() {
    VexScripts::ComponentExtensions::InitializeComponentVar(*this, coinDisplay);
    UpdateCoinDisplay(0);
}

void ShopCoinDisplay::OnEnable() {
    VexMessaging::AddGlobalEventListener(GameMessages::EventOnCoinsUpdated,
                                         Callback<int>(this, &ShopCoinDisplay::UpdateCoinDisplay));
    // Catches up with changes made while the display was disabled and not listening. The argument
    // is ignored, so 0 does not mean an empty balance.
    UpdateCoinDisplay(0);
}

void ShopCoinDisplay::OnDisable() {
    VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnCoinsUpdated,
                                            Callback<int>(this, &ShopCoinDisplay::UpdateCoinDisplay));
}

void ShopCoinDisplay::SetCoinDisplay(int count) {
    if (vx::engine::Text* t = coinDisplay.Get()) t->SetText(std::to_string(count));
}

void ShopCoinDisplay::UpdateCoinDisplay(int /*change*/) {
    GameHandler* shell = GameHandler::Instance();
    // Without a shell or a save record the text keeps what it last showed.
    if (shell && shell->playerData) SetCoinDisplay(shell->PlayerData().Coins());
}

}  // namespace Vexbrum
