/*
 * Registers the shake profile as a record and describes its fields by name, with a minimum of zero
 * for duration, amount and interval.
 */
#include "presentation/ScreenShakeProfile.h"

namespace Vexbrum {

VX_REGISTER(ScreenShakeProfile)

void ScreenShakeProfile::Describe(vx::engine::Describer<ScreenShakeProfile>& d) {
    d.Field("ID", &ScreenShakeProfile::ID);
    d.Field("ShakeDuration", &ScreenShakeProfile::ShakeDuration).Min(0);
    d.Field("ShakeAmount", &ScreenShakeProfile::ShakeAmount).Min(0);
    d.Field("ShakeInterval", &ScreenShakeProfile::ShakeInterval).Min(0);
}

}  // namespace Vexbrum
