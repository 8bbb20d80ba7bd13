// A car's streamed movement between peers, and what a misbehaving peer sends: remote calls
// with wrong arguments and states of the wrong shape, from a raw room client.
#include <limits>

#include "car/CarRemoteMovement.h"
#include "carnet/CarNetFixture.h"
#include "engine/TypeInfo.h"
#include "engine/physics/Rigidbody.h"

using namespace vx;
using namespace vx::test;
using Vexbrum::CarRemoteMovement;

TEST_F(CarNet, TheRemoteCopyFollowsTheOwnersCarAndGlidesOnTheLastVelocityWhenStreamsStop) {
    NetPeer& a = Join("Ann");
    NetPeer& b = Join("Ben");
    const int32_t car = Spawn(a, {-25, 0.02f, 20}, 90);
    ASSERT_TRUE(Until([&] { return CarOf(b, car); }));
    engine::GameObject* own = CarOf(a, car);
    engine::GameObject* copy = CarOf(b, car);
    auto* follow = copy->GetComponent<CarRemoteMovement>();
    EXPECT_FALSE(own->GetComponent<engine::Rigidbody>()->isKinematic);
    EXPECT_TRUE(copy->GetComponent<engine::Rigidbody>()->isKinematic) << "moved only by the stream";
    // The copy keeps what every peer runs and loses what only the owner's peer may: input,
    // movement, ram judgement and scoring.
    For(0.1);
    const struct {
        const char* part;
        bool onCopy;
    } parts[] = {{"CarInput", false},  {"CarMovement", false}, {"CarDamageInflictor", false},
                 {"CarScorer", false}, {"CarHealth", true},    {"CarKnockback", true},
                 {"CarContact", true}, {"CarRemoteMovement", true}};
    auto has = [](engine::GameObject* go, const char* part) {
        const engine::TypeInfo* type = engine::TypeRegistry::Find(part);
        return type && go->GetComponent(*type) != nullptr;
    };
    for (const auto& p : parts) {
        EXPECT_TRUE(has(own, p.part)) << p.part << " on the owner's car";
        EXPECT_EQ(has(copy, p.part), p.onCopy) << p.part << " on the copy";
    }

    // Driving at top speed, the copy trails the car by about the distance the follow rate
    // leaves (speed / rate) and shares its heading.
    Drive(a, car, true);
    For(1.2);
    float worst = 0;
    ASSERT_TRUE(Until([&] {
        worst = std::max(worst, glm::distance(own->transform().position(), copy->transform().position()));
        return own->transform().position().x > -10;
    }));
    const float speed = glm::length(own->GetComponent<engine::Rigidbody>()->velocity());
    EXPECT_GT(speed, 11.0f);
    // 3.0 to 3.3 m at 12 m/s here; the margin covers a late stream on a busy machine.
    EXPECT_LT(worst, speed / CarRemoteMovement::kFollowRate + 1.5f) << "speed " << speed;
    EXPECT_NEAR(engine::math::Heading(copy->transform().rotation()), 90.0f, 2.0f);

    // The owner stops streaming: the copy goes on along the last velocity it heard of.
    a.Do([&] { Part<room::NetworkView>(a, car)->sendRate = 0; });
    For(0.2);  // what was in flight has arrived
    const engine::Vector3 heard = follow->currentCarVelocity;
    const engine::Vector3 from = copy->transform().position();
    For(1.0);
    const engine::Vector3 moved = copy->transform().position() - from;
    EXPECT_GT(glm::length(heard), 11.0f);
    EXPECT_NEAR(glm::length(moved), glm::length(heard) * 1.0f, 2.0f) << "about a second at the heard speed";
    EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(heard)), 0.99f);

    // Streams again, the car standing still: the copy settles on it.
    a.Do([&] {
        Part<room::NetworkView>(a, car)->sendRate = 20;
        Drive(a, car, false);
        own->GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 0});
    });
    ASSERT_TRUE(Until([&] {
        return glm::distance(own->transform().position(), copy->transform().position()) < 0.02f;
    }, 4));
}

namespace {
// A room client driven by hand, the way a modified or broken game would speak.
struct RawClient {
    room::RoomClient client;
    room::RoomClientListener quiet;
    explicit RawClient(uint16_t port) {
        client.SetListener(&quiet);
        room::RoomClientSettings s;
        s.port = port;
        s.gameVersion = "carnet-1";
        s.userId = "raw";
        s.nickname = "Raw";
        client.Connect(s);
    }
};
}  // namespace

TEST_F(CarNet, WrongCallsAndStatesFromARawClientAreLoggedAndDroppedAndTheCarKeepsItsLastGoodState) {
    NetPeer& a = Join("Ann");
    NetPeer& b = Join("Ben");
    const int32_t car = Spawn(a, {-10, 0.02f, -20}, 90);
    ASSERT_TRUE(Until([&] { return HealthEverywhere(car, kFullHealth); }));
    RawClient raw(server.Port());
    pumps.push_back([&] { raw.client.Service(); });
    ASSERT_TRUE(Until([&] { return raw.client.IsConnected(); }));
    raw.client.JoinRandomRoom();
    ASSERT_TRUE(Until([&] { return raw.client.IsInRoom() && a.Do([] { return room::Network::GetRoomPlayerCount(); }) == 3; }));
    const int32_t owner = a.Do([] { return room::Network::GetLocalPlayer().actor; });

    LogCapture logs;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        const char* method;
        room::Array args;
        room::RpcTarget target;
    } calls[] = {
        {"a request with an int", "OnInformReduceHealth", {room::Value(int32_t{50})}, room::RpcTarget::Player},
        {"a request with two arguments", "OnInformReduceHealth", {room::Value(50.0f), room::Value(1.0f)},
         room::RpcTarget::Player},
        {"a request of NaN", "OnInformReduceHealth", {room::Value(nan)}, room::RpcTarget::Player},
        {"a negative heal", "OnInformAddHealth", {room::Value(-60.0f)}, room::RpcTarget::Player},
        {"a request of more than the car's health", "OnInformReduceHealth", {room::Value(1e9f)}, room::RpcTarget::Player},
        {"a name for another's car", "OnUpdateNicknameDisplay", {room::Value("Mallory")}, room::RpcTarget::AllViaServer},
        // Not buffered: the server itself refuses buffered calls from a peer that does not
        // control the view; these reach the receivers, whose own checks are under test.
        {"a change with a string", "OnReduceHealth", {room::Value("50")}, room::RpcTarget::AllViaServer},
        {"a change not sent by the owner", "OnReduceHealth", {room::Value(50.0f)}, room::RpcTarget::AllViaServer},
        {"a re-initialisation not sent by the owner", "OnInitHealth", {room::Value(1.0f)},
         room::RpcTarget::AllViaServer},
    };
    for (const auto& c : calls) {
        const size_t before = logs.lines.size();
        raw.client.RemoteCall(car, c.method, c.target, c.args, c.target == room::RpcTarget::Player ? owner : 0);
        ASSERT_TRUE(Until([&] { return logs.lines.size() > before; }, 2)) << c.what << " is logged";
        For(0.1);
        EXPECT_TRUE(HealthEverywhere(car, kFullHealth)) << c.what;
    }
    // The same path with a good request works, so the drops above were the checks' doing.
    raw.client.RemoteCall(car, "OnInformReduceHealth", room::RpcTarget::Player, {room::Value(10.0f)}, owner);
    ASSERT_TRUE(Until([&] { return HealthEverywhere(car, 140); }));

    // A late joiner replays the dropped buffered calls too, and drops them the same way.
    NetPeer& c = Join("Cid");
    ASSERT_TRUE(Until([&] { return HealthEverywhere(car, 140); }));
    For(0.2);
    EXPECT_TRUE(HealthEverywhere(car, 140));

    // The raw client's own car, streamed by hand: one good state, then states of other shapes.
    const std::vector<int32_t> ids = raw.client.Instantiate(kCarTemplate, {10, 0.02f, 20}, {}, {}, 1);
    ASSERT_EQ(ids.size(), 1u);
    const int32_t rawCar = ids.front();
    ASSERT_TRUE(Until([&] { return CarOf(a, rawCar) && CarOf(b, rawCar) && CarOf(c, rawCar); }));
    const room::Vec3 goodPos{12, 0.02f, 20};
    const room::Quat goodRot{0, 0.7071068f, 0, 0.7071068f};  // heading 90
    raw.client.SendStream(rawCar, {room::Value(goodPos), room::Value(goodRot), room::Value(room::Vec3{})});
    const engine::Vector3 good(12, 0.02f, 20);
    auto heardGood = [&] {
        for (NetPeer* p : All())
            if (Part<CarRemoteMovement>(*p, rawCar)->currentCarPosition != good) return false;
        return true;
    };
    ASSERT_TRUE(Until(heardGood));
    const room::Vec3 far{-20, 5, -20}, fast{50, 0, 0};
    const room::Array bad[] = {
        {room::Value(far), room::Value(goodRot)},                                           // short
        {room::Value(far), room::Value(far), room::Value(fast)},                            // a vector for the rotation
        {room::Value(far), room::Value(goodRot), room::Value(fast), room::Value(1.0f)},     // long
        {room::Value(room::Vec3{nan, 0, 0}), room::Value(goodRot), room::Value(fast)},      // not finite
        {room::Value(far), room::Value(room::Quat{0, 0, 0, 0}), room::Value(fast)},         // no rotation
        {room::Value(far), room::Value(goodRot), room::Value(room::Vec3{0, inf, 0})},  // infinite speed
    };
    for (const room::Array& state : bad) {
        const size_t before = logs.lines.size();
        raw.client.SendStream(rawCar, state);
        ASSERT_TRUE(Until([&] { return logs.lines.size() >= before + 3; }, 2)) << "logged on every peer";
    }
    For(1.5);
    for (NetPeer* p : All()) {
        auto* follow = Part<CarRemoteMovement>(*p, rawCar);
        EXPECT_EQ(follow->currentCarPosition, good) << p->nickname;
        EXPECT_EQ(follow->currentCarVelocity, engine::Vector3(0)) << p->nickname;
        EXPECT_LT(glm::distance(CarOf(*p, rawCar)->transform().position(), good), 0.05f) << p->nickname;
        EXPECT_NEAR(engine::math::Heading(CarOf(*p, rawCar)->transform().rotation()), 90.0f, 0.5f);
    }
    EXPECT_TRUE(logs.Has("has the shape")) << "a state of another shape";
    EXPECT_TRUE(logs.Has("dropped a car state")) << "a state of numbers that are no position";
}
