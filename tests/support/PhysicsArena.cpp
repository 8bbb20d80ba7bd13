/*
 * Builds a square of static boxes and fills it with box-shaped bodies that can steer themselves.
 * Build makes the ground and walls and stores the size that AddCars later lays its grid on. AddCar
 * takes a body's numbers from a template's JSON file, read once per name, and appends the new body
 * to the arena's list. A driving car also gets an ArenaDriver, which pushes and turns it each
 * fixed step.
 */
#include "support/PhysicsArena.h"

#include <cmath>
#include <fstream>
#include <map>

#include "engine/TypeInfo.h"
#include "engine/physics/BoxCollider.h"

namespace vx::test {

using namespace vx::engine;

VX_REGISTER(ArenaDriver)

void ArenaDriver::Describe(Describer<ArenaDriver>& d) {
    d.Field("force", &ArenaDriver::force);
    d.Field("maxSpeed", &ArenaDriver::maxSpeed);
    d.Field("turnRate", &ArenaDriver::turnRate);
    d.Field("heading", &ArenaDriver::heading);
}

void ArenaDriver::FixedUpdate() {
    auto* rb = GetComponent<Rigidbody>();
    if (!rb) return;
    const float dt = static_cast<float>(Time::deltaTime());
    // The remainder keeps the sign of the sum, so a negative turnRate gives headings down to -360.
    // 350 plus a turn of 20 becomes 10.
    heading = std::fmod(heading + turnRate * dt, 360.0f);
    const Quaternion target = math::Euler(0, heading, 0);
    const Vector3 dir = target * math::Forward;
    const Vector3 v = rb->velocity();
    // The limit withholds the force and does not clamp the velocity, so the last push can carry
    // the body a little past maxSpeed.
    if (glm::dot(v, v) < maxSpeed * maxSpeed) rb->AddForce(dir * force);
    // Covers a share of the remaining turn: a tenth at a step of 0.02 s. The cap stops steps above
    // 0.2 s from turning past the target.
    rb->SetRotation(glm::slerp(rb->rotation(), target, std::min(1.0f, 5 * dt)));
}

namespace {
GameObject* StaticBox(World& world, const char* name, int layer, const Vector3& pos, const Vector3& size) {
    GameObject* go = world.CreateGameObject(name);
    go->layer = layer;
    go->transform().SetPosition(pos);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
}
}  // namespace

PhysicsArena PhysicsArena::Build(World& world, float size) {
    PhysicsArena a;
    a.size = size;
    a.ground = StaticBox(world, "Ground", ArenaLayers::Ground, {0, -0.5f, 0}, {size, 1, size});
    const float h = 2, t = 1, half = size / 2;
    // With size 80 this wall is centred at z = 40.5, so its inner face lies at 40. It is 82 long
    // to close the corners, and the E and W walls fit between.
    a.walls.push_back(StaticBox(world, "WallN", ArenaLayers::Wall, {0, h / 2, half + t / 2}, {size + 2 * t, h, t}));
    a.walls.push_back(StaticBox(world, "WallS", ArenaLayers::Wall, {0, h / 2, -half - t / 2}, {size + 2 * t, h, t}));
    a.walls.push_back(StaticBox(world, "WallE", ArenaLayers::Wall, {half + t / 2, h / 2, 0}, {t, h, size}));
    a.walls.push_back(StaticBox(world, "WallW", ArenaLayers::Wall, {-half - t / 2, h / 2, 0}, {t, h, size}));
    return a;
}

namespace {
// What a stand-in takes from a car template's file.
struct CarBody {
    float mass = 1, drag = 0, angularDrag = 0.05f;
    Vector3 center{0, 0.3f, 0}, size{1.2f, 0.6f, 2.0f}, rollingAxis{0};
    float friction = 0.6f;
    float force = 15, maxSpeed = 12;
};

// Falls back unless j is an array of exactly three elements, which must be numbers.
Vector3 Vec(const Json& j, const Vector3& fallback) {
    if (!j.is_array() || j.size() != 3) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// The returned reference stays valid as more templates are added, because map entries do not move.
const CarBody& BodyOf(const std::string& tpl) {
    static std::map<std::string, CarBody> cache;
    if (auto it = cache.find(tpl); it != cache.end()) return it->second;
    CarBody b;
    std::ifstream in(std::string(VX_ASSETS_DIR) + "/templates/" + tpl + ".json");
    // With exceptions off, a missing or malformed file gives a value that is not an object, so the
    // defaults above stand and are cached too.
    const Json root = Json::parse(in, nullptr, false);
    if (root.is_object() && root.contains("components"))
        for (const Json& c : root["components"]) {
            const std::string type = c.value("type", "");
            if (type == "Rigidbody") {
                b.mass = c.value("mass", b.mass);
                b.drag = c.value("drag", b.drag);
                b.angularDrag = c.value("angularDrag", b.angularDrag);
            } else if (type == "BoxCollider") {
                // An absent key yields a null Json, which Vec turns into the current value.
                b.center = Vec(c.value("center", Json()), b.center);
                b.size = Vec(c.value("size", Json()), b.size);
                b.rollingAxis = Vec(c.value("rollingAxis", Json()), b.rollingAxis);
                b.friction = c.value("friction", b.friction);
            } else if (type == "CarMovement") {
                b.force = c.value("moveForce", b.force);
                b.maxSpeed = c.value("maxSpeed", b.maxSpeed);
            }
        }
    return cache[tpl] = b;
}
}  // namespace

Rigidbody* PhysicsArena::AddCar(World& world, float x, float z, float heading, bool driving, const std::string& tpl) {
    const CarBody& body = BodyOf(tpl);
    GameObject* go = world.CreateGameObject("Car" + std::to_string(cars.size()));
    go->layer = ArenaLayers::Player;
    go->transform().SetPosition({x, 0, z});
    go->transform().SetRotation(math::Euler(0, heading, 0));
    auto* rb = go->AddComponent<Rigidbody>();
    rb->mass = body.mass;
    rb->drag = body.drag;
    rb->angularDrag = body.angularDrag;
    // Upright on the plane, as a car is once it has left its garage.
    rb->constraints = Rigidbody::FreezePositionY | Rigidbody::FreezeRotationX | Rigidbody::FreezeRotationZ;
    auto* box = go->AddComponent<BoxCollider>();
    box->center = body.center;
    box->size = body.size;
    box->friction = body.friction;
    box->rollingAxis = body.rollingAxis;
    if (driving) {
        auto* d = go->AddComponent<ArenaDriver>();
        // Starts the sweep from the car's own rotation, so it does not first swing round towards
        // 0.
        d->heading = heading;
        d->force = body.force;
        d->maxSpeed = body.maxSpeed;
    }
    cars.push_back(rb);
    return rb;
}

// Fills rows of a square grid, keeping 4 free at each edge. For 10 cars in a size of 80, side is 4
// and spacing 18, so car 5 stands at (-9, -9).
void PhysicsArena::AddCars(World& world, int count) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    const float spacing = (size - 8) / static_cast<float>(side);
    for (int i = 0; i < count; ++i) {
        const float x = -size / 2 + 4 + spacing * (static_cast<float>(i % side) + 0.5f);
        const float z = -size / 2 + 4 + spacing * (static_cast<float>(i / side) + 0.5f);
        Rigidbody* rb = AddCar(world, x, z, static_cast<float>((i * 137) % 360));
        auto* d = rb->GetComponent<ArenaDriver>();
        // The sign applies only to the varying part: car 1 gets 73, car 2 gets -26. The values
        // depend on i alone, so each run is the same.
        d->turnRate = 20.0f + static_cast<float>((i * 53) % 60) * (i % 2 ? 1.0f : -1.0f);
    }
}

}  // namespace vx::test
