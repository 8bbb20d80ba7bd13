// The room layer's part of GameHandler::LoadNetworkScene: before the scene load starts (at
// once, or behind the loading screen), incoming room messages are held; they are let through
// when the new scene has loaded, so no remote call, instantiation or stream reaches the match
// before its scene objects exist. A scene that does not exist is not loaded. Installed when the
// program starts.
#include "app/GameHandler.h"
#include "roomservice/Network.h"

namespace Vexbrum {
namespace {

[[maybe_unused]] const bool kInstalled = [] {
    GameHandler::SetNetworkSceneHook([](const std::string& sceneName, bool, std::function<void()> load) {
        // A scene the room layer cannot find (it logged why) is not loaded at all.
        if (vx::room::Network::PrepareLoadLevel(sceneName)) load();
    });
    return true;
}();

}  // namespace
}  // namespace Vexbrum
