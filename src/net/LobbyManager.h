#pragma once
// LobbyManager: the lobby's scene buttons. Shop and Settings load their scenes at once
// (creating the shell first when it does not exist yet). The room connection and joining
// are added here by the room layer.

#include "engine/Component.h"

namespace Vexbrum {

class LobbyManager : public vx::engine::Component {
    VX_TYPE(LobbyManager, vx::engine::Component)
public:
    void Shop();
    void Settings();
    static void Describe(vx::engine::Describer<LobbyManager>& d);
};

}  // namespace Vexbrum
