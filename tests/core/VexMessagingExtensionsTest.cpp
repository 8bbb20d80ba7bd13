// Per-object hubs: each scene object has its own, keyed by identity, kept for the process.
#include <gtest/gtest.h>

#include <vector>

#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/World.h"

using namespace VexScripts::Events;
using vx::engine::GameObject;
using vx::engine::World;

namespace {
// Keeps the values it receives in order. Callbacks hold its address, so it has to stay alive for
// as long as a hub may call it.
struct ContactListener {
    std::vector<int> got;
    void OnContact(int v) { got.push_back(v); }
};
}  // namespace

// Both objects use the same event name but send different numbers, so a message that crossed over
// would show as an extra or wrong value in got.
TEST(VexMessagingExtensionsTest, AnEventReachesOnlyTheListenersOfItsOwnObject) {
    World world;
    GameObject* carA = world.CreateGameObject("CarA");
    GameObject* carB = world.CreateGameObject("CarB");
    ContactListener onA, onB;
    const auto name = GameMessages::EventOnCarContactPlayerEnter;
    VexMessagingExtensions::AddEventListener(carA, name, Callback<int>(&onA, &ContactListener::OnContact));
    VexMessagingExtensions::AddEventListener(carB, name, Callback<int>(&onB, &ContactListener::OnContact));

    VexMessagingExtensions::BroadcastEvent(carA, name, 1);
    VexMessagingExtensions::BroadcastEvent(carB, name, 2);
    EXPECT_EQ(onA.got, std::vector<int>{1});
    EXPECT_EQ(onB.got, std::vector<int>{2});
    EXPECT_NE(&VexMessagingExtensions::GetMessageCenter(carA), &VexMessagingExtensions::GetMessageCenter(carB));

    // The Callback is built anew. It matches the registered one by object and method, so nothing
    // has to be stored for the removal.
    VexMessagingExtensions::RemoveEventListener(carA, name, Callback<int>(&onA, &ContactListener::OnContact));
    EXPECT_FALSE(VexMessagingExtensions::GetMessageCenter(carA).HasListener(name));
    EXPECT_TRUE(VexMessagingExtensions::GetMessageCenter(carB).HasListener(name));
    // Hubs outlive the world, so this removal keeps carB's hub from holding a pointer to onB after
    // the test returns.
    VexMessagingExtensions::RemoveEventListener(carB, name, Callback<int>(&onB, &ContactListener::OnContact));
}

TEST(VexMessagingExtensionsTest, HubsAreMadeOnFirstUseAndOutliveTheirObject) {
    // Both are declared outside the inner block because they are checked after the first world and
    // its pickup are gone.
    MessageCenter* hubOfDestroyed = nullptr;
    ContactListener stale;
    {
        World world;
        GameObject* pickup = world.CreateGameObject("Pickup");
        // Hubs from earlier tests are still counted, so the checks compare differences and not
        // totals.
        const std::size_t before = VexMessagingExtensions::HubCount();
        VexMessagingExtensions::BroadcastEvent(pickup, "Nothing", 5);  // no hub yet: one is made, nobody called
        EXPECT_EQ(VexMessagingExtensions::HubCount(), before + 1);
        hubOfDestroyed = &VexMessagingExtensions::GetMessageCenter(pickup);
        EXPECT_TRUE(hubOfDestroyed->eventTable().empty());
        // A listener left behind (a component that forgot its remove) stays on that object's hub.
        VexMessagingExtensions::AddEventListener(pickup, "Left", Callback<int>(&stale, &ContactListener::OnContact));
        world.DestroyImmediate(pickup);
    }
    const std::size_t count = VexMessagingExtensions::HubCount();
    World world;
    for (int i = 0; i < 50; ++i) {  // new objects may reuse the freed memory: they get hubs of their own
        GameObject* fresh = world.CreateGameObject("Fresh");
        MessageCenter& hub = VexMessagingExtensions::GetMessageCenter(fresh);
        // The old hub still exists, so its address cannot be reused. An equal address would mean
        // that a new object was given the destroyed object's hub.
        EXPECT_NE(&hub, hubOfDestroyed);
        // Sends the name the stale listener is registered under. If a hub were shared, a 9 would
        // turn up in stale.got.
        VexMessagingExtensions::BroadcastEvent(fresh, "Left", 9);
    }
    EXPECT_TRUE(stale.got.empty());
    // Exactly one new hub for each of the 50 objects: none took over an existing hub, and using
    // the hub twice in a loop pass made no second one.
    EXPECT_EQ(VexMessagingExtensions::HubCount(), count + 50);
    EXPECT_TRUE(hubOfDestroyed->HasListener("Left")) << "never removed";
}
