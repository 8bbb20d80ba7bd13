// Pickups of the arena scene: respawn timed from the room's time stamp, the effects, a car
// standing where a crate returns.
#include <gtest/gtest.h>

#include "MatchWorld.h"
#include "arena/ConsumableObject.h"
#include "arena/Destructable.h"
#include "arena/InteractableObject.h"
#include "arena/InteractablePointsEffect.h"
#include "arena/Respawnable.h"
#include "car/CarScorer.h"
#include "engine/physics/Collider.h"
#include "roomservice/MessageInfo.h"
#include <set>

using namespace vx;
using vx::test::MatchWorld;

namespace {
template <class T>
T* On(MatchWorld& m, const std::string& path) {
    engine::GameObject* go = m.world.Find(path);
    return go ? go->GetComponent<T>() : nullptr;
}
}  // namespace

TEST(Pickup, TheReturnIsTimedFromTheRoomTimeStampOfTheDestruction) {
    MatchWorld m;
    auto* pack = On<Vexbrum::ConsumableObject>(m, "Pickups/HealthPack1");  // respawns after 12 s
    ASSERT_NE(pack, nullptr);
    ASSERT_TRUE(pack->IsAvailable());
    // A destruction stamped 5 s ago (as a late joiner replays it): back 7 s from now.
    pack->destructable->OnDestroyed(room::MessageInfo{1, room::Network::Time() - 5});
    m.world.RunFrames(1);
    EXPECT_FALSE(pack->IsAvailable());
    EXPECT_FALSE(m.Active("Pickups/HealthPack1/Model"));
    m.world.RunUntil([] { return false; }, 6.8);
    EXPECT_FALSE(pack->IsAvailable());
    ASSERT_TRUE(m.world.RunUntil([&] { return pack->IsAvailable(); }, 0.4));
    EXPECT_TRUE(m.Active("Pickups/HealthPack1/Model"));
    // One destroyed longer ago than its respawn time returns at once; respawnTime 0 never.
    pack->destructable->OnDestroyed(room::MessageInfo{1, room::Network::Time() - 60});
    EXPECT_TRUE(m.world.RunUntil([&] { return pack->IsAvailable(); }, 0.1));
    pack->respawnable->respawnTime = 0;
    pack->destructable->Destroy();
    m.world.RunUntil([] { return false; }, 30);
    EXPECT_FALSE(pack->IsAvailable());
    EXPECT_FLOAT_EQ(Vexbrum::Respawnable::RespawnDelay(12, 100.0, 104.5), 7.5f);
}

TEST(Pickup, PointsAreFixedOrDrawnBelowTheMaximumAndAlwaysBringOneCoin) {
    MatchWorld m;
    ASSERT_TRUE(m.UntilCarLeftGarage());
    engine::GameObject* car = m.LocalCar();
    auto* scorer = car->GetComponent<Vexbrum::CarScorer>();
    auto* effect = On<Vexbrum::InteractablePointsEffect>(m, "Pickups/Coins1");
    ASSERT_NE(effect, nullptr);
    effect->fixedPoints = false;
    effect->minimumRandomPoints = 10;
    effect->maximumRandomPoints = 20;
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        const int before = scorer->Score(), coins = scorer->Coins();
        effect->effectApplied = false;
        effect->ApplyEffect(*car);
        seen.insert(scorer->Score() - before);
        EXPECT_EQ(scorer->Coins() - coins, 1);
    }
    EXPECT_EQ(*seen.begin(), 10);
    EXPECT_EQ(*seen.rbegin(), 19);
    effect->fixedPoints = true;
    effect->points = 75;
    const int before = scorer->Score();
    effect->ApplyEffect(*car);
    EXPECT_EQ(scorer->Score() - before, 75);
}

TEST(Pickup, ACarDrivingThroughAPackTakesItOnceAndABoostCellStopsAtTheMaximum) {
    MatchWorld m;
    ASSERT_TRUE(m.UntilCarLeftGarage());
    engine::GameObject* car = m.LocalCar();
    auto* move = car->GetComponent<Vexbrum::CarMovement>();
    move->SetCurrentBoostCharge(move->maxBoostCharge - 10);
    auto* cell = On<Vexbrum::ConsumableObject>(m, "Pickups/BoostCell1");  // +100
    ASSERT_NE(cell, nullptr);
    // Put the car on the cell: the trigger hands the effect over and the cell is used up.
    car->GetComponent<engine::Rigidbody>()->SetPosition(cell->transform().position() + engine::Vector3{0, -0.4f, 0});
    ASSERT_TRUE(m.world.RunUntil([&] { return !cell->IsAvailable(); }, 1));
    EXPECT_EQ(move->CurrentBoostCharge(), move->maxBoostCharge);
    EXPECT_TRUE(cell->effect->effectApplied);
}

TEST(Pickup, ACrateReturningWhereACarStandsIsUsedUpAgainAtOnce) {
    MatchWorld m;
    auto* crate = On<Vexbrum::InteractableObject>(m, "Pickups/PointsCrate");  // respawns after 12 s
    ASSERT_NE(crate, nullptr);
    m.world.RunFrames(3);
    ASSERT_FALSE(crate->myCollider->isTrigger) << "solid and armed";
    crate->destructable->Destroy();
    m.world.RunFrames(2);
    ASSERT_TRUE(crate->destructable->IsDestroyed());
    // As after a ram: knocked aside and passed through.
    crate->myCollider->isTrigger = true;
    crate->myRigidbody->useGravity = false;
    crate->myRigidbody->SetPosition(crate->originalPosition + engine::Vector3{4, 0, 0});
    // A car parked on the crate's place when it comes back.
    engine::GameObject* car = m.SpawnCar("brumix13", crate->originalPosition + engine::Vector3{0, -0.3f, 0}, 0);
    car->GetComponent<Vexbrum::CarMovement>()->SetEnabled(false);  // parked, engine off
    m.world.RunUntil([] { return false; }, 12.3);
    EXPECT_TRUE(crate->destructable->IsDestroyed()) << "used up again, waiting for its next respawn";
    EXPECT_TRUE(crate->myCollider->isTrigger);
}
