#pragma once
// CarAsset: the shop's description of one car (assets/data/cars/<id>.json): its id and the
// figures the shop shows. The car's behaviour takes its values from its own template
// (CarMovement, CarHealth), not from here; the car templates' notes keep the two in step.

#include <string>

#include "engine/DataAsset.h"

namespace Vexbrum {

class CarAsset : public vx::engine::DataAsset {
    VX_TYPE(CarAsset, vx::engine::DataAsset)
public:
    std::string id;
    float moveSpeed = 0;  // top speed shown in the shop, m/s
    float turnSpeed = 0;  // turn rate factor shown in the shop
    float health = 0;     // starting health shown in the shop

    const std::string& ID() const { return id; }
    float MoveSpeed() const { return moveSpeed; }
    float TurnSpeed() const { return turnSpeed; }
    float Health() const { return health; }

    static void Describe(vx::engine::Describer<CarAsset>& d);
};

}  // namespace Vexbrum
