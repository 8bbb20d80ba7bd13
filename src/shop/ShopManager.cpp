#include "shop/ShopManager.h"

#include "app/GameHandler.h"
#include "app/Scenes.h"

namespace Vexbrum {

VX_REGISTER(ShopManager)

void ShopManager::Describe(vx::engine::Describer<ShopManager>& d) { d.Method("OnLeaveShop", &ShopManager::OnLeaveShop); }

void ShopManager::OnLeaveShop() {
    if (GameHandler* shell = GameHandler::Instance()) shell->LoadScene(Scenes::Lobby, false);
}

}  // namespace Vexbrum
