#pragma once
// Cars of several peers, each peer a World of its own with the test arena loaded, against an
// in-process room server on a loopback port the OS picks. Every car is made through the room
// (Network::Instantiate) from the real car template, so health, rams and movement travel the
// same way they do in a match.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameHandler.h"
#include "car/CarHealth.h"
#include "car/CarMovement.h"
#include "engine/Application.h"
#include "engine/Layers.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "support/NetProbe.h"

namespace vx::test {

inline constexpr const char* kCarTemplate = "brumix13";
inline constexpr float kFullHealth = 150;  // the template's initialValue

class CarNet : public ::testing::Test {
protected:
    std::string dataDir = MakeTempDir("vx-carnet");
    LoopbackServer server;
    std::vector<std::unique_ptr<NetPeer>> peers;
    // Pumped with the peers (a raw room client that a test drives by hand).
    std::vector<std::function<void()>> pumps;

    void SetUp() override {
        ASSERT_TRUE(server.started);
        engine::Resources::SetAssetsDir(VX_ASSETS_DIR);
        engine::Resources::Clear();
        engine::Layers::LoadFromAssets();
        engine::Application::SetPersistentDataPath(dataDir);
        engine::Prefs::Load(dataDir);
        engine::Prefs::DeleteAll();
        Vexbrum::GameHandler::ResetClassState();
    }
    void TearDown() override {
        pumps.clear();
        while (!peers.empty()) peers.pop_back();  // worlds end newest first
        Vexbrum::GameHandler::ResetClassState();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    std::vector<NetPeer*> All() {
        std::vector<NetPeer*> out;
        for (auto& p : peers) out.push_back(p.get());
        return out;
    }
    void PumpAll() {
        for (NetPeer* p : All()) p->Step();
        for (auto& f : pumps) f();
    }
    // Steps every peer (and pump) until `done` holds or `seconds` of wall time passed.
    bool Until(const std::function<bool()>& done, double seconds = 5) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            PumpAll();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void For(double seconds) { Until([] { return false; }, seconds); }

    // A peer with the arena (`scene`) loaded that created (the first) or joined the room.
    NetPeer& Join(const std::string& nickname, const std::string& scene = "TestArena") {
        const bool first = peers.empty();
        peers.push_back(std::make_unique<NetPeer>(nickname));
        NetPeer& p = *peers.back();
        p.Do([&] {
            EXPECT_TRUE(p.world.LoadSceneNow(scene));
            if (first) Vexbrum::GameHandler::Instance();  // the shell the scorers bank into
            room::Network::SetServerAddress("127.0.0.1", server.Port());
            room::Network::ConnectUsingSettings("carnet-1");
        });
        EXPECT_TRUE(Until([&] { return p.Do([] { return room::Network::IsConnected(); }); })) << nickname;
        p.Do([&] { return first ? room::Network::CreateRoom(8) : room::Network::JoinRandomRoom(); });
        EXPECT_TRUE(Until([&] { return p.Do([] { return room::Network::InRoom(); }); })) << nickname;
        EXPECT_TRUE(Until([&] {
            int live = 0;
            for (NetPeer* q : All()) live += q->hung ? 0 : 1;
            for (NetPeer* q : All())
                if (!q->hung && q->Do([] { return room::Network::GetRoomPlayerCount(); }) < live) return false;
            return true;
        })) << "everyone sees " << nickname;
        return p;
    }

    // The object of view `id` on peer `p` (its own car or its copy), nullptr when it has none.
    static engine::GameObject* CarOf(NetPeer& p, int32_t id) {
        room::NetworkView* v = p.System().FindView(id);
        return v ? &v->gameObject() : nullptr;
    }
    // A computer-driven car's target provider: the car of view `id` as peer `p` sees it.
    static std::function<engine::GameObject*()> Targeting(NetPeer& p, int32_t id) {
        return [&p, id] { return CarOf(p, id); };
    }
    template <class T>
    static T* Part(NetPeer& p, int32_t id) {
        engine::GameObject* go = CarOf(p, id);
        return go ? go->GetComponent<T>() : nullptr;
    }
    static Vexbrum::CarHealth* Health(NetPeer& p, int32_t id) { return Part<Vexbrum::CarHealth>(p, id); }

    // A car of peer `p` standing in the arena facing `heading` degrees, out of its garage
    // (free to turn and boost). Parked (no driving force) until the test lets it drive; the
    // movement stays enabled, since a disabled one stops counting its ground contacts.
    int32_t Spawn(NetPeer& p, const engine::Vector3& pos, float heading) {
        return p.Do([&]() -> int32_t {
            engine::GameObject* car = room::Network::Instantiate(kCarTemplate, pos, engine::math::Euler(0, heading, 0));
            if (!car) {
                ADD_FAILURE() << "no car for " << p.nickname;
                return 0;
            }
            auto* m = car->GetComponent<Vexbrum::CarMovement>();
            m->restrictMovement = false;
            m->currentMoveForce = 0;
            return car->GetComponent<room::NetworkView>()->viewId;
        });
    }
    void Drive(NetPeer& p, int32_t id, bool on) {
        p.Do([&] {
            auto* m = Part<Vexbrum::CarMovement>(p, id);
            m->currentMoveForce = on ? m->moveForce : 0;
        });
    }

    // Every peer has the car, initialised, at `value` (health is exact: sums of small floats).
    bool HealthEverywhere(int32_t id, float value) {
        for (NetPeer* p : All()) {
            Vexbrum::CarHealth* h = Health(*p, id);
            if (!h || !h->IsInitialized() || std::fabs(h->Value() - value) > 0.01f) return false;
        }
        return true;
    }
};

// Health events of one copy, as (current, max) pairs, and its deaths.
struct HealthLog {
    std::vector<std::pair<float, float>> reduced, added;
    int deaths = 0;
    void Hit() { ++deaths; }
    void Attach(Vexbrum::CarHealth* h) {
        h->onReducedHealth.AddListener([this](float c, float m) { reduced.emplace_back(c, m); });
        h->onAddedHealth.AddListener([this](float c, float m) { added.emplace_back(c, m); });
        h->OnDeath.Add(VexScripts::Events::Callback<>(this, &HealthLog::Hit));
    }
};

}  // namespace vx::test
