#pragma once
// LandingSceneHelper: in the landing scene, the first one started. On its first frame it
// creates the shell (GameHandler::Instance) and loads "Lobby" at once.

#include "engine/Component.h"

namespace Vexbrum {

class LandingSceneHelper : public vx::engine::Component {
    VX_TYPE(LandingSceneHelper, vx::engine::Component)
public:
    void Start() override;
};

}  // namespace Vexbrum
