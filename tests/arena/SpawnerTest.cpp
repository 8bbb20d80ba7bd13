// The spawner's slot protocol and what it drops.
#include <gtest/gtest.h>

#include "MatchWorld.h"
#include "roomservice/MessageInfo.h"
#include "roomservice/NetworkView.h"

using namespace vx;
using vx::test::MatchWorld;

TEST(Spawner, AFullArenaHandsOutTheLastFreeGarageAndWaitsForARelease) {
    MatchWorld m;
    m.world.RunFrames(2);
    Vexbrum::Spawner& s = *m.spawner;
    s.activeSpawnLocations = {0, 1, 2, 3, 4, 5, 7};
    std::vector<int> got;
    s.OnEventSpawnIDAllocated.Clear();
    s.OnEventSpawnIDAllocated.Add(VexScripts::Events::Callback<int>(&got, [&got](const int& i) { got.push_back(i); }));
    s.RequestSpawnIndex();
    EXPECT_EQ(got, std::vector<int>{6});
    s.RequestSpawnIndex();  // all eight in use now
    m.world.RunUntil([] { return false; }, 3);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_TRUE(s.IsWaitingForIndex());
    s.ClearSpawnIndex(2);
    m.world.RunUntil([] { return false; }, 1.1);
    EXPECT_EQ(got, (std::vector<int>{6, 2}));
}

TEST(Spawner, BadSlotCallsAreLoggedAndDroppedAndTheMatchGoesOn) {
    MatchWorld m;
    m.world.RunFrames(2);
    Vexbrum::Spawner& s = *m.spawner;
    const auto before = s.activeSpawnLocations;
    test::LogCapture logs;
    s.OnRecordSpawnIndex(99, room::MessageInfo{1, 0});  // no such garage
    s.OnRecordSpawnIndex(-1, room::MessageInfo{1, 0});
    s.OnRecordSpawnIndex(2, room::MessageInfo{5, 0});  // not from the master
    s.OnReceiveSpawnIndex(3, room::MessageInfo{5, 0});
    s.OnClearSpawnIndex(8, room::MessageInfo{5, 0});
    s.OnRequestSpawnIndex(room::MessageInfo{5, 0});
    s.OnRequestSpawnIndex(room::MessageInfo{5, 0});  // a second one while the first holds a garage
    EXPECT_TRUE(logs.Has("dropped OnRecordSpawnIndex for garage 99"));
    EXPECT_TRUE(logs.Has("dropped OnRecordSpawnIndex from actor 5, who is not the room master"));
    EXPECT_TRUE(logs.Has("dropped OnReceiveSpawnIndex from actor 5"));
    EXPECT_TRUE(logs.Has("dropped OnClearSpawnIndex for garage 8"));
    EXPECT_TRUE(logs.Has("who already holds garage"));
    // Wrong argument types never reach the spawner.
    auto* view = s.GetComponent<room::NetworkView>();
    view->RemoteCall("OnRecordSpawnIndex", room::RpcTarget::All, std::string("three"));
    EXPECT_EQ(s.activeSpawnLocations.size(), before.size() + 1) << "only the one request of actor 5 was recorded";
    // The match keeps going: the local car still comes and drives out.
    EXPECT_TRUE(m.UntilCarLeftGarage());
}
