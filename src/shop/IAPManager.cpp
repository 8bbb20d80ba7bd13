#include "shop/IAPManager.h"

namespace Vexbrum {
VX_REGISTER(IAPManager)
}
