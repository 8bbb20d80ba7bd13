#pragma once
// IAPManager: the in-app purchase manager: catalogue and purchases through the platform store. It lives on the shell's object; its behaviour comes with the
// store and video services.

#include "engine/Component.h"

namespace Vexbrum {

class IAPManager : public vx::engine::Component {
    VX_TYPE(IAPManager, vx::engine::Component)
};

}  // namespace Vexbrum
