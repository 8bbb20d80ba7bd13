// The room layer in offline mode: the order rules of remote calls, typed dispatch and what is
// dropped, callbacks to components, networked objects built from templates, streams.
#include <gtest/gtest.h>

#include "engine/Resources.h"
#include "support/NetProbe.h"

using namespace vx;
using namespace vx::room;
using vx::test::NetProbe;

namespace {

// Each test drives a NetworkView with no second peer and reads the outcome from a NetProbe, which
// notes the calls, events and streams it gets. SetUp clears the resources, writes the templates
// and makes a fresh world, in that order; tests that spawn enter a room first. A call either runs
// inside the send or waits for a world step, so comparing the log before and after Step tells the
// two apart. Spawn gives null when nothing was instantiated or the object has no probe.
struct OfflineFixture : ::testing::Test {
    test::TempAssets assets;
    std::unique_ptr<engine::World> world;
    void SetUp() override {
        engine::Resources::Clear();
        test::WriteNetTemplates(assets);
        world = std::make_unique<engine::World>();
    }
    void TearDown() override { world.reset(); }
    // The position comes back as the first value of the probe's written stream, so the stream test
    // depends on these numbers.
    NetProbe* Spawn() {
        engine::GameObject* go = Network::Instantiate("Probe", {1, 2, 3}, engine::math::Identity());
        return go ? go->GetComponent<NetProbe>() : nullptr;
    }
};

TEST_F(OfflineFixture, CallsFollowTheOrderRulesOfTheirTargets) {
    Network::EnterOfflineRoom("Solo");
    NetProbe* p = Spawn();
    ASSERT_NE(p, nullptr);
    auto* view = p->GetComponent<NetworkView>();
    view->RemoteCall("Add", RpcTarget::All, 1);
    view->RemoteCall("Add", RpcTarget::AllViaServer, 2);
    view->RemoteCall("Add", RpcTarget::AllBuffered, 3);
    view->RemoteCall("Add", RpcTarget::AllBufferedViaServer, 4);
    view->RemoteCall("Add", RpcTarget::Others, 5);
    view->RemoteCall("Add", RpcTarget::OthersBuffered, 6);
    view->RemoteCall("Add", RpcTarget::MasterClient, 7);
    view->RemoteCallTo(Network::GetLocalPlayer().actor, "Add", 8);
    EXPECT_FALSE(view->RemoteCallTo(42, "Add", 9)) << "nobody else is in an offline room";
    // At once: All, AllBuffered, the master (this peer) and this peer by actor.
    EXPECT_EQ(p->log, (std::vector<std::string>{"Add 1", "Add 3", "Add 7", "Add 8"}));
    world->Step(1.0 / 60);
    // Via-server calls come back on the next pump, in send order; calls to others go nowhere.
    EXPECT_EQ(p->log, (std::vector<std::string>{"Add 1", "Add 3", "Add 7", "Add 8", "Add 2", "Add 4"}));
    for (int32_t s : p->senders) EXPECT_EQ(s, OfflineRoom::kActor);
}

// The expected order is 2, 1, 3. Call 1 is sent first but only arrives with a pump, and call 2 is
// already held by then; the paused frames put 1 behind it. Turning the queue on delivers nothing
// by itself, so 3 must wait too, or it would overtake the older two.
TEST_F(OfflineFixture, PausedDeliveryHoldsEverythingInOrder) {
    Network::EnterOfflineRoom("Solo");
    NetProbe* p = Spawn();
    auto* view = p->GetComponent<NetworkView>();
    view->RemoteCall("Add", RpcTarget::AllViaServer, 1);
    Network::SetMessageQueueRunning(false);
    // Held while paused; the via-server call is still on its way back, so it arrives after.
    view->RemoteCall("Add", RpcTarget::All, 2);
    world->RunFrames(3);
    EXPECT_TRUE(p->log.empty());
    Network::SetMessageQueueRunning(true);
    view->RemoteCall("Add", RpcTarget::All, 3);  // behind the held ones
    EXPECT_TRUE(p->log.empty());
    world->Step(1.0 / 60);
    EXPECT_EQ(p->log, (std::vector<std::string>{"Add 2", "Add 1", "Add 3"}));
}

TEST_F(OfflineFixture, OnlyCallsOfTheRegisteredNameAndExactTypesRun) {
    Network::EnterOfflineRoom("Solo");
    NetProbe* p = Spawn();
    auto* view = p->GetComponent<NetworkView>();
    test::LogCapture logs;
    struct Case {
        std::string method;
        Array args;
        bool runs;
        std::string logged;
    };
    // The arguments are spelled as Values because the type decides: 5.0f is a float and runs,
    // while the int32 5 and the double 5.0 are refused rather than converted. Count and order
    // matter in the same way.
    const std::vector<Case> cases = {
        {"Heal", {Value(5.0f)}, true, ""},
        {"Heal", {Value(int32_t{5})}, false, "Heal(int32) on view 10001"},
        {"Heal", {Value(5.0)}, false, "does not match"},
        {"Heal", {}, false, "does not match"},
        {"Heal", {Value(5.0f), Value(1.0f)}, false, "does not match"},
        {"Name", {Value("Ann")}, true, ""},
        {"Pair", {Value(int32_t{2}), Value("b")}, true, ""},
        {"Pair", {Value("b"), Value(int32_t{2})}, false, "does not match"},
        {"Missing", {}, false, "no such method"},
    };
    for (const Case& c : cases) {
        const size_t before = p->log.size();
        logs.lines.clear();
        // SendCall takes the argument array as it is, which lets a case send a wrong count or type
        // on purpose.
        view->SendCall(c.method, RpcTarget::All, 0, c.args);
        EXPECT_EQ(p->log.size() > before, c.runs) << c.method << " " << Value(c.args).ToString();
        if (!c.logged.empty()) {
            EXPECT_TRUE(logs.Has(c.logged)) << c.method << ": " << (logs.lines.empty() ? "" : logs.lines[0]);
        }
    }
    // Of the five Heal cases one ran: 100 + 5. A refused call that still had its effect would show
    // here.
    EXPECT_EQ(p->hp, 105.0f);
    // A call for a view this peer does not have: logged and dropped.
    logs.lines.clear();
    engine::GameObject* other = world->CreateGameObject("Unnetworked");
    auto* loose = other->AddComponent<NetworkView>();
    loose->viewId = 123456;  // an id the room never gave
    loose->SendCall("Add", RpcTarget::All, 0, {Value(int32_t{1})});
    EXPECT_TRUE(logs.Has("unknown view 123456"));
}

TEST_F(OfflineFixture, InstantiatedObjectsWakeWithTheirIdentity) {
    Network::EnterOfflineRoom("Solo");
    engine::GameObject* go = Network::Instantiate("TwoViews", {0, 0, 0}, engine::math::Identity(), 0, Value("blue"));
    ASSERT_NE(go, nullptr);
    auto views = go->GetComponentsInChildren<NetworkView>();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]->viewId, 10001);
    EXPECT_EQ(views[1]->viewId, 10002);
    // The probe noted these flags in its own Awake, so they show what was already set at that
    // moment and not what was filled in later. Both views share the data and the owner, and each
    // hears of the instantiation once.
    for (NetworkView* v : views) {
        EXPECT_TRUE(v->GetComponent<NetProbe>()->awakeSawId) << "ids are given before Awake";
        EXPECT_TRUE(v->GetComponent<NetProbe>()->awakeSawMine);
        EXPECT_EQ(v->GetInstantiationData(), Value("blue"));
        EXPECT_EQ(v->GetOwnerActor(), OfflineRoom::kActor);
        EXPECT_EQ(v->GetComponent<NetProbe>()->events, (std::vector<std::string>{"instantiated by 1"}));
    }
    EXPECT_EQ(NetworkSystem::Get().FindView(10002), views[1]);
    EXPECT_TRUE(Network::Destroy(go));
    // The id no longer finds its view right after Destroy, before any step; the object itself is
    // looked for only after one.
    EXPECT_EQ(NetworkSystem::Get().FindView(10001), nullptr);
    world->Step(1.0 / 60);
    EXPECT_TRUE(world->Find("TwoViews") == nullptr);

    // Failures: a missing template, a template without a view, outside a room.
    test::LogCapture logs;
    EXPECT_EQ(Network::Instantiate("Nope", {}, engine::math::Identity()), nullptr);
    // A template with no view has zero of them, below the minimum of 1 that the message names.
    assets.Write("templates/Plain.json", R"({"name": "Plain"})");
    EXPECT_EQ(Network::Instantiate("Plain", {}, engine::math::Identity()), nullptr);
    EXPECT_TRUE(logs.Has("needs 1 to"));
    Network::LeaveRoom();
    world->Step(1.0 / 60);
    EXPECT_EQ(Network::Instantiate("Probe", {}, engine::math::Identity()), nullptr);
    EXPECT_TRUE(logs.Has("not in a room"));
}

TEST_F(OfflineFixture, CallbacksReachEnabledComponentsOnly) {
    auto* on = world->CreateGameObject("On")->AddComponent<NetProbe>();
    auto* off = world->CreateGameObject("Off")->AddComponent<NetProbe>();
    // Disabled before the first request, so even the connect callback must miss it.
    off->SetEnabled(false);
    Network::SetNickname("Solo");
    ASSERT_TRUE(Network::SetOfflineMode(true));
    world->Step(1.0 / 60);
    EXPECT_TRUE(Network::IsConnected());
    Network::CreateRoom(8);
    EXPECT_FALSE(Network::InRoom()) << "the room state changes when the callback is delivered";
    world->Step(1.0 / 60);
    EXPECT_TRUE(Network::InRoom());
    EXPECT_TRUE(Network::IsMasterClient());
    Network::SetLocalPlayerProperties({{TableKey("score"), Value(int32_t{0})}});
    world->Step(1.0 / 60);
    ASSERT_EQ(Network::GetPlayerList().size(), 1u);
    EXPECT_EQ(Network::GetPlayerList()[0].nickname, "Solo");
    EXPECT_EQ(*Network::GetLocalPlayer().FindProperty("score"), Value(int32_t{0}));
    // Two requests before one step: both callbacks come in that step, left ahead of disconnected.
    Network::LeaveRoom();
    Network::Disconnect();
    world->Step(1.0 / 60);
    EXPECT_EQ(on->events, (std::vector<std::string>{"connected", "created", "joined", "props Solo", "left", "disconnected"}));
    EXPECT_TRUE(off->events.empty());
}

TEST_F(OfflineFixture, AStreamOfTheWrongShapeIsDroppedWhole) {
    Network::EnterOfflineRoom("Solo");
    NetProbe* p = Spawn();
    auto* view = p->GetComponent<NetworkView>();
    Array written;
    ASSERT_TRUE(view->WriteStream(written, MessageInfo{1, 0}));
    // This is the shape the probe reads back, a vector3 and then a float; the cases below are
    // judged against it.
    EXPECT_EQ(Value(written), Value(Array{Value(Vec3{1, 2, 3}), Value(100.0f)}));
    test::LogCapture logs;
    // Only the first row fits. The refused ones carry 7, 7, 7 or 1.0, so if a read stopped
    // halfway, its values would stand in the probe at the end instead of 4, 5, 6 and 50.
    const std::vector<std::pair<Array, bool>> cases = {
        {{Value(Vec3{4, 5, 6}), Value(50.0f)}, true},
        {{Value(Vec3{7, 7, 7}), Value(50.0)}, false},          // double for float
        {{Value(Vec3{7, 7, 7})}, false},                       // too short
        {{Value(Vec3{7, 7, 7}), Value(1.0f), Value(1.0f)}, false},  // too long
        {{Value(50.0f), Value(Vec3{7, 7, 7})}, false},          // out of order
    };
    for (const auto& [data, applies] : cases) {
        const int before = p->streamsRead;
        view->DeliverStream(StreamInfo{view->viewId, 1, data, 0});
        EXPECT_EQ(p->streamsRead > before, applies) << Value(data).ToString();
    }
    EXPECT_EQ(p->streamed, engine::Vector3(4, 5, 6));
    EXPECT_EQ(p->hp, 50.0f) << "no half-read state from the refused streams";
    EXPECT_TRUE(logs.Has("has the shape (vector3)"));
}

TEST_F(OfflineFixture, AViewThatWasNeverNetworkedLoopsBackLocally) {
    auto* go = world->CreateGameObject("Loose");
    go->AddComponent<NetworkView>();
    auto* p = go->AddComponent<NetProbe>();
    p->Awake();  // registers on the view added before it
    auto* view = go->GetComponent<NetworkView>();
    // No room was entered and no id or owner was set, yet the view counts as this peer's own.
    EXPECT_TRUE(view->IsMine());
    view->RemoteCall("Add", RpcTarget::AllBufferedViaServer, 1);
    view->RemoteCall("Add", RpcTarget::All, 2);
    view->RemoteCall("Add", RpcTarget::Others, 3);
    // Call 1 waits for the step even here, 2 runs at once and 3, meant for others, is dropped.
    EXPECT_EQ(p->log, (std::vector<std::string>{"Add 2"}));
    world->Step(1.0 / 60);
    EXPECT_EQ(p->log, (std::vector<std::string>{"Add 2", "Add 1"}));
}

}  // namespace
