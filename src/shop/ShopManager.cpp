/*
 * Selects the opening tab when the scene starts and asks the shell for the lobby on leaving;
 * without a tab or shell the step is skipped.
 */
#include "shop/ShopManager.h"

#include "app/GameHandler.h"
#include "app/Scenes.h"

namespace Vexbrum {

VX_REGISTER(ShopManager)

void ShopManager::Describe(vx::engine::Describer<ShopManager>& d) {
    d.Field("openingTab", &ShopManager::openingTab);
    d.Method("OnLeaveShop", &ShopManager::OnLeaveShop);
}

void ShopManager::Start() {
    if (UITabView* tab = openingTab.Get()) tab->TabSelected();
}

void ShopManager::OnLeaveShop() {
    if (GameHandler* shell = GameHandler::Instance()) shell->LoadScene(Scenes::Lobby, false);
}

}  // namespace Vexbrum
