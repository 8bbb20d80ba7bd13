#include "net/LobbyManager.h"

#include "app/GameHandler.h"
#include "app/Scenes.h"

namespace Vexbrum {

VX_REGISTER(LobbyManager)

void LobbyManager::Describe(vx::engine::Describer<LobbyManager>& d) {
    d.Method("Shop", &LobbyManager::Shop);
    d.Method("Settings", &LobbyManager::Settings);
}

void LobbyManager::Shop() {
    if (GameHandler* shell = GameHandler::Instance()) shell->LoadScene(Scenes::Shop, false);
}

void LobbyManager::Settings() {
    if (GameHandler* shell = GameHandler::Instance()) shell->LoadScene(Scenes::Settings, false);
}

}  // namespace Vexbrum
