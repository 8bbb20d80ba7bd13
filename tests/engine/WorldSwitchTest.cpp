// Several worlds in one process (the room tests run one per peer): switching the current one,
// and ending them in any order.
#include <gtest/gtest.h>

#include <memory>

#include "engine/World.h"

using vx::engine::World;

TEST(WorldSwitch, WorldsEndInAnyOrderWithoutLeavingADanglingCurrent) {
    World* before = World::TryCurrent();
    auto a = std::make_unique<World>();
    auto b = std::make_unique<World>();
    EXPECT_EQ(World::TryCurrent(), b.get());
    a->MakeCurrent();
    EXPECT_EQ(&World::Current(), a.get());
    a.reset();  // b's predecessor ends first
    b->MakeCurrent();
    b.reset();
    EXPECT_EQ(World::TryCurrent(), before) << "not the freed world a";
}
