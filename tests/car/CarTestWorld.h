#pragma once
// A world on a simulated clock with the project's real assets: the test arena, the car
// templates, the layers. The shell's save record lives in a fresh data folder per test.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameHandler.h"
#include "car/CarMovement.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "support/LogCapture.h"
#include "support/Recorder.h"

namespace vx::test {

// Counts the calls of an event listener built from (this, &Counter::Hit).
struct Counter {
    int n = 0;
    void Hit() { ++n; }
};


struct CarTestWorld {
    std::string dataDir = MakeTempDir("vx-car");
    std::unique_ptr<engine::World> worldPtr;
    engine::World& world;
    std::shared_ptr<engine::ScriptedInput> input = std::make_shared<engine::ScriptedInput>();

    CarTestWorld() : worldPtr(PrepareAndMake(dataDir)), world(*worldPtr) {
        engine::InputSystem::Get().AddSource(input);
    }
    ~CarTestWorld() {
        worldPtr.reset();
        Vexbrum::GameHandler::ResetClassState();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    static std::unique_ptr<engine::World> PrepareAndMake(const std::string& dir) {
        engine::Resources::SetAssetsDir(VX_ASSETS_DIR);
        engine::Resources::Clear();
        engine::Layers::LoadFromAssets();
        engine::Application::SetPersistentDataPath(dir);
        engine::Prefs::Load(dir);
        engine::Prefs::DeleteAll();
        engine::Screen::SetResolution(1000, 600);
        Vexbrum::GameHandler::ResetClassState();
        return std::make_unique<engine::World>();
    }

    void LoadArena() { ASSERT_TRUE(world.LoadSceneNow("TestArena")); }

    engine::GameObject* SpawnCar(const std::string& tpl, const engine::Vector3& pos, float heading) {
        auto t = engine::Resources::LoadTemplate(tpl);
        if (!t) return nullptr;
        return world.Instantiate(*t, pos, engine::math::Euler(0, heading, 0));
    }
    // A car in the arena's garage `n` (1..4), standing on its floor, facing out.
    engine::GameObject* SpawnInGarage(const std::string& tpl, int n) {
        engine::GameObject* spawn = world.Find("Garages/Garage" + std::to_string(n) + "/SpawnPoint");
        if (!spawn) return nullptr;
        return world.Instantiate(*engine::Resources::LoadTemplate(tpl), spawn->transform().position(),
                                 spawn->transform().rotation());
    }
    // A car out on the ground, free to drive (as after leaving its garage; the upright
    // constraints are left off, which these tests do not need).
    engine::GameObject* SpawnFree(const std::string& tpl, const engine::Vector3& pos, float heading) {
        engine::GameObject* car = SpawnCar(tpl, pos, heading);
        auto* m = car->GetComponent<Vexbrum::CarMovement>();
        m->restrictMovement = false;
        world.RunUntil([m] { return m->CanMove(); }, 1);  // settled on the ground first
        return car;
    }
    // A car at rest on the ground and upright on its plane, with the constraints play applies a
    // second after a car has left its garage; it drives off from there.
    engine::GameObject* SpawnUpright(const std::string& tpl, const engine::Vector3& pos, float heading) {
        engine::GameObject* car = SpawnFree(tpl, pos, heading);
        auto* m = car->GetComponent<Vexbrum::CarMovement>();
        m->currentMoveForce = 0;
        Seconds(0.5);  // resting, as a car that drove out is
        car->GetComponent<engine::Rigidbody>()->constraints = Vexbrum::CarMovement::kFreeDrivingConstraints;
        m->currentMoveForce = m->moveForce;
        return car;
    }
    void Seconds(double s) { world.RunUntil([] { return false; }, s); }
};

}  // namespace vx::test
