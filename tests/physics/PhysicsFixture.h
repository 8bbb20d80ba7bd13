#pragma once
// A world on a simulated clock with one physics step per frame, and builders for the bodies the
// physics tests drop, push and fire at each other.

#include <gtest/gtest.h>

#include "ContactLog.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/PhysicsArena.h"

namespace vx::test {

class PhysicsFixture : public ::testing::Test {
protected:
    static constexpr double kStep = 0.02;
    engine::World world;

    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step(kStep);
    }
    engine::GameObject* Ground(const char* name = "Ground") {
        engine::GameObject* go = world.CreateGameObject(name);
        go->layer = ArenaLayers::Ground;
        go->transform().SetPosition({0, -0.5f, 0});
        go->AddComponent<engine::BoxCollider>()->size = {20, 1, 20};
        go->AddComponent<ContactLog>();
        return go;
    }
    // A dynamic sphere of radius 0.5 with a contact log.
    engine::Rigidbody* Ball(const engine::Vector3& at, const char* name = "Ball", float mass = 2) {
        engine::GameObject* go = world.CreateGameObject(name);
        go->layer = ArenaLayers::Player;
        go->transform().SetPosition(at);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->mass = mass;
        go->AddComponent<engine::SphereCollider>();
        go->AddComponent<ContactLog>();
        return rb;
    }
    static ContactLog& Log(engine::GameObject* go) { return *go->GetComponent<ContactLog>(); }
    static ContactLog& Log(engine::Component* c) { return Log(&c->gameObject()); }
    bool RunUntil(const std::function<bool()>& done, double seconds) { return world.RunUntil(done, seconds, kStep); }
};

}  // namespace vx::test
