#include "analytics/AttributionManager.h"

namespace Vexbrum {
VX_REGISTER(AttributionManager)
}
