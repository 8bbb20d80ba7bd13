#pragma once
// VideoAdsManager: the rewarded-video manager: placement readiness and showing videos. It lives on the shell's object; its behaviour comes with the
// store and video services.

#include "engine/Component.h"

namespace Vexbrum {

class VideoAdsManager : public vx::engine::Component {
    VX_TYPE(VideoAdsManager, vx::engine::Component)
};

}  // namespace Vexbrum
