// A copy of another peer's car follows the streamed state; the owner's car is never moved.
#include <gtest/gtest.h>

#include "car/CarRemoteMovement.h"
#include "car/CarTestWorld.h"
#include "roomservice/Network.h"
#include "roomservice/NetworkView.h"
#include "roomservice/StreamBuffer.h"

using namespace vx::engine;
using namespace Vexbrum;
using vx::room::Array;
using vx::room::StreamBuffer;
using vx::room::Value;

namespace {
Array State(Vector3 p, Quaternion q, Vector3 v) {
    StreamBuffer out;
    out.Serialize(p);
    out.Serialize(q);
    out.Serialize(v);
    return out.TakeValues();
}
}  // namespace

TEST(CarRemoteMovement, ACopyGlidesAlongTheLastStreamedVelocity) {
    vx::test::CarTestWorld t;
    // Not in a room: a view with an id is then this peer's only if the room said so.
    GameObject* car = t.SpawnCar("brumix13", {0, 5, 0}, 0);
    auto* view = car->GetComponent<vx::room::NetworkView>();
    view->AssignNetworkIdentity(2001, 2, 2, {}, car);
    auto* remote = car->GetComponent<CarRemoteMovement>();
    auto* rb = car->GetComponent<Rigidbody>();
    rb->isKinematic = true;  // as a copy is made once its view knows its owner
    t.world.Step(1.0 / 60);

    StreamBuffer in(State({10, 0.5f, 0}, math::Euler(0, 90, 0), {4, 0, 0}));
    remote->OnSerializeView(in, {2, 0});
    ASSERT_FALSE(in.Failed());
    // One physics step later it has glided a step's share of the way (4 x 0.02 s of it), not
    // jumped there; the same for its heading.
    t.world.Step(t.world.fixedDeltaTime);
    const float share = CarRemoteMovement::kFollowRate * static_cast<float>(t.world.fixedDeltaTime);
    EXPECT_NEAR(car->transform().position().x, 10 * share, 0.1f);
    EXPECT_NEAR(math::Heading(car->transform().rotation()), 90 * share, 2.0f);
    // No more states: after 3 s the copy should be near 10 + 4 * 3 along x, turned to 90.
    t.Seconds(3);
    EXPECT_NEAR(car->transform().position().x, 22.0f, 1.5f);
    EXPECT_NEAR(car->transform().position().y, 0.5f, 0.1f);
    EXPECT_NEAR(math::Heading(car->transform().rotation()), 90.0f, 1.0f);
    const float x = car->transform().position().x;
    t.Seconds(1);
    EXPECT_NEAR(car->transform().position().x - x, 4.0f, 0.3f);  // still sliding at the last speed

    // A state of the wrong shape or with non-finite numbers keeps the last good one.
    vx::test::LogCapture logs;
    const Vector3 keep = remote->currentCarPosition;
    StreamBuffer shortState(Array{Value(1.0f), Value(2.0f)});
    remote->OnSerializeView(shortState, {2, 0});
    StreamBuffer nanState(State({NAN, 0, 0}, math::Identity(), {0, 0, 0}));
    remote->OnSerializeView(nanState, {2, 0});
    EXPECT_EQ(remote->currentCarPosition, keep);
    EXPECT_EQ(remote->currentCarVelocity, Vector3(4, 0, 0));
    EXPECT_TRUE(logs.Has("dropped a car state"));
}

TEST(CarRemoteMovement, TheOwnersCarIsNeverMovedAndWritesItsState) {
    vx::test::CarTestWorld t;
    t.LoadArena();
    GameObject* car = t.SpawnFree("brumix13", {0, 0.02f, -20}, 90);
    auto* remote = car->GetComponent<CarRemoteMovement>();
    remote->currentCarPosition = {100, 0, 100};  // ignored by the owner
    remote->currentCarVelocity = {50, 0, 0};
    t.Seconds(1);
    EXPECT_LT(glm::length(car->transform().position() - Vector3(0, 0, -20)), 15.0f);
    EXPECT_FALSE(car->GetComponent<Rigidbody>()->isKinematic);
    StreamBuffer out;
    remote->OnSerializeView(out, {1, 0});
    ASSERT_EQ(out.Count(), 3u);
    StreamBuffer back(out.TakeValues());
    Vector3 p{0}, v{0};
    Quaternion q{1, 0, 0, 0};
    back.Serialize(p);
    back.Serialize(q);
    back.Serialize(v);
    EXPECT_FALSE(back.Failed());
    EXPECT_LT(glm::length(p - car->transform().position()), 1e-4f);
    EXPECT_GT(v.x, 5.0f);
}
