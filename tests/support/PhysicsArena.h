#pragma once
// A flat walled arena of real physics bodies for tests and benchmarks: a ground slab, four walls
// and boxes that drive themselves (a forward force each step up to a top speed, turning to a
// heading that changes over time), standing in for cars with the body of a car template (mass,
// drag, box, friction, rolling axis, force and top speed read from its file) but none of the
// game's components. Layer numbers are those of assets/layers.json.

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody.h"

namespace vx::test {

namespace ArenaLayers {
inline constexpr int Ground = 8;
inline constexpr int Wall = 9;
inline constexpr int Garage = 10;
inline constexpr int Player = 11;
inline constexpr int Interactable = 12;
inline constexpr int InteractableTrigger = 13;
}  // namespace ArenaLayers

// Drives its body: a force along its heading while slower than maxSpeed, and a turn towards a
// heading that sweeps by turnRate. Runs in FixedUpdate, as a car's movement does.
class ArenaDriver : public engine::Component {
    VX_TYPE(ArenaDriver, engine::Component)
public:
    float force = 15;       // N
    float maxSpeed = 12;    // m/s
    float turnRate = 40;    // degrees of target heading per second
    float heading = 0;      // degrees, current target
    void FixedUpdate() override;
    static void Describe(engine::Describer<ArenaDriver>& d);
};

struct PhysicsArena {
    engine::GameObject* ground = nullptr;
    std::vector<engine::GameObject*> walls;
    std::vector<engine::Rigidbody*> cars;

    // A square arena `size` metres across, ground top at y = 0.
    static PhysicsArena Build(engine::World& world, float size = 80);
    // A driving box with the body of car template `tpl` on the Player layer, standing on the
    // ground at (x, z), facing `heading`, upright on its plane as a car out of its garage is.
    engine::Rigidbody* AddCar(engine::World& world, float x, float z, float heading, bool driving = true,
                              const std::string& tpl = "brumix13");
    // `count` cars on a grid that fits the arena, spread headings and turn rates.
    void AddCars(engine::World& world, int count);
    float size = 0;
};

}  // namespace vx::test
