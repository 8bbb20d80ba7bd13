// The arena's pickups across real peers when the master's process hangs and then goes.
#include "arena/ConsumableObject.h"
#include "arena/Destructable.h"
#include "arena/Respawnable.h"
#include "carnet/CarNetFixture.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

using namespace vx;
using namespace vx::test;

namespace {
Vexbrum::ConsumableObject* Pack(NetPeer& p) {
    return p.Do([] {
        engine::GameObject* go = engine::World::Current().Find("Pickups/HealthPack1");
        return go ? go->GetComponent<Vexbrum::ConsumableObject>() : nullptr;
    });
}
// The arena's match listeners sit on the process-wide hub: they go (with the objects switched
// off) before the peers' worlds end, as when a scene unloads.
struct ArenaOff {
    std::vector<NetPeer*> peers;
    ~ArenaOff() {
        for (NetPeer* p : peers)
            p->Do([] {
                for (engine::GameObject* go : engine::World::Current().AllObjects(false))
                    if (!go->transform().parent()) go->SetActive(false);
            });
    }
};
}  // namespace

// Ben's timer runs out while the hung master still controls the pack: nobody announces the
// return then, so Ben does once the pack passes to him.
TEST_F(CarNet, APickupWhoseReturnFellDueWhileTheMasterHungReturnsWithTheNewMaster) {
    NetPeer& a = Join("Ann", "Game");
    NetPeer& b = Join("Ben", "Game");
    const ArenaOff off{{&a, &b}};
    ASSERT_NE(Pack(a), nullptr);
    for (NetPeer* p : {&a, &b}) p->Do([&] { Pack(*p)->respawnable->respawnTime = 0.3f; });
    a.Do([&] { Pack(a)->destructable->Destroy(); });
    ASSERT_TRUE(Until([&] { return b.Do([&] { return !Pack(b)->IsAvailable(); }); }));

    a.hung = true;
    For(1.0);  // Ben's timer has run out; Ann, still the master, says nothing
    EXPECT_FALSE(b.Do([&] { return Pack(b)->IsAvailable(); }));

    a.Do([] { room::Network::Disconnect(); });
    ASSERT_TRUE(Until([&] { return b.Do([] { return room::Network::IsMasterClient(); }); }));
    EXPECT_TRUE(Until([&] { return b.Do([&] { return Pack(b)->IsAvailable(); }); }, 3)) << "the pack stayed used up";
}
