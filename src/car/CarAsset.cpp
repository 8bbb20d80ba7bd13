/*
 * Registers the shop's car description and names its fields, giving the three figures a minimum of
 * zero.
 */
#include "car/CarAsset.h"

namespace Vexbrum {

VX_REGISTER(CarAsset)

void CarAsset::Describe(vx::engine::Describer<CarAsset>& d) {
    d.Field("id", &CarAsset::id);
    d.Field("moveSpeed", &CarAsset::moveSpeed).Min(0);
    d.Field("turnSpeed", &CarAsset::turnSpeed).Min(0);
    d.Field("health", &CarAsset::health).Min(0);
}

}  // namespace Vexbrum
