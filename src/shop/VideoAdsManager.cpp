#include "shop/VideoAdsManager.h"

namespace Vexbrum {
VX_REGISTER(VideoAdsManager)
}
