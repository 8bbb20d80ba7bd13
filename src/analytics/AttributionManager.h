#pragma once
// AttributionManager: starts the install-attribution service once per run. It lives on the
// shell's object; its start-up calls are added with the attribution service.

#include "engine/Component.h"

namespace Vexbrum {

class AttributionManager : public vx::engine::Component {
    VX_TYPE(AttributionManager, vx::engine::Component)
};

}  // namespace Vexbrum
