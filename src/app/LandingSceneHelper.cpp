/*
 * Hands over from the landing scene to the lobby through the shell; if there is no shell, it logs
 * an error and no scene is loaded.
 */
#include "app/LandingSceneHelper.h"

#include "app/GameHandler.h"
#include "app/Scenes.h"
#include "engine/Log.h"

namespace Vexbrum {

VX_REGISTER(LandingSceneHelper)

void LandingSceneHelper::Start() {
    GameHandler* shell = GameHandler::Instance();
    if (!shell) {
        vx::engine::Debug::LogError("landing: the application shell could not be created");
        return;
    }
    shell->LoadScene(Scenes::Lobby, false);
}

}  // namespace Vexbrum
