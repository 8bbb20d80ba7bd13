// The relay in offline mode: what arrives for each kind of value, who hears it, and content the
// relay must ignore.
#include <gtest/gtest.h>

#include "support/NetProbe.h"
#include "net/NetworkMessageDispatcher.h"
#include "net/NetworkMessageKeys.h"

using namespace vx;
using namespace VexScripts::Networking;
using room::Table;
using room::TableKey;
using room::Value;

namespace {

// A record with one number and one string, used to follow a described type through the relay to
// JSON and back. The names given in Describe become the JSON keys.
struct Bonus {
    VX_RECORD(Bonus)
public:
    int points = 0;
    std::string who;
    bool operator==(const Bonus&) const = default;
    static void Describe(engine::Describer<Bonus>& d) {
        d.Field("points", &Bonus::points);
        d.Field("who", &Bonus::who);
    }
};

// Records what arrives under one name and removes its handler when it goes.
struct Heard {
    std::string name;
    std::vector<NetworkMessage> messages;
    // The handler captures this, so a Heard must stay where it was built. It is registered in the
    // constructor's body, once every member exists.
    NetworkMessageCallback handler{this, [this](const NetworkMessage& m) { messages.push_back(m); }};
    explicit Heard(std::string n) : name(std::move(n)) { NetworkMessageDispatcher::AddNetworkEventListener(name, handler); }
    ~Heard() {
        // Loops because a test may have added the handler more than once. It ends only when nobody
        // listens under the name, so no other handler may still be registered there.
        while (NetworkMessageDispatcher::messageCenter().HasListener(name))
            NetworkMessageDispatcher::RemoveNetworkEventListener(name, handler);
    }
};

// Entering the offline room makes "Solo" the local player, the name later found as the sender.
// Events sent are looked for only after a Step, and one Step delivers all that were sent before
// it.
struct RelayOffline : ::testing::Test {
    engine::World world;
    void SetUp() override { room::Network::EnterOfflineRoom("Solo"); }
    void Step() { world.Step(1.0 / 60); }
};

TEST_F(RelayOffline, TheSenderHearsItsOwnEventOnlyWhenSentToEveryone) {
    Heard heard("Relay.Own");
    // With the first flag false the event goes to the others only, with true to the sender as
    // well. This form carries no value, so the message has no raw value and its text is empty.
    NetworkMessageDispatcher::SendNetworkEvent("Relay.Own", false, false);
    Step();
    EXPECT_TRUE(heard.messages.empty()) << "offline there are no others";
    NetworkMessageDispatcher::SendNetworkEvent("Relay.Own", true, false);
    Step();
    ASSERT_EQ(heard.messages.size(), 1u);
    EXPECT_EQ(heard.messages[0].EventName(), "Relay.Own");
    ASSERT_TRUE(heard.messages[0].Sender().has_value());
    EXPECT_EQ(heard.messages[0].Sender()->nickname, "Solo");
    EXPECT_FALSE(heard.messages[0].RawEventValue().has_value());
    EXPECT_EQ(heard.messages[0].eventValueJson, "");
}

TEST_F(RelayOffline, ValuesArriveRawWithTheirTextAndRecordsAsJson) {
    Heard heard("Relay.Value");
    // The type is spelled out because the raw value is compared with its type, as an int32_t and
    // not just as the number 5.
    NetworkMessageDispatcher::SendNetworkEvent("Relay.Value", int32_t{5}, true, false);
    NetworkMessageDispatcher::SendNetworkEvent("Relay.Value", 2.5f, true, false);
    NetworkMessageDispatcher::SendNetworkEvent("Relay.Value", "go", true, false);
    NetworkMessageDispatcher::SendNetworkEvent("Relay.Value", Bonus{7, "Ann"}, true, false);
    Step();
    ASSERT_EQ(heard.messages.size(), 4u);
    EXPECT_EQ(*heard.messages[0].RawEventValue(), Value(int32_t{5}));
    EXPECT_EQ(heard.messages[0].eventValueJson, "5");
    EXPECT_EQ(*heard.messages[1].RawEventValue(), Value(2.5f));
    EXPECT_EQ(heard.messages[1].eventValueJson, "2.5");
    EXPECT_EQ(*heard.messages[2].RawEventValue(), Value("go"));
    EXPECT_EQ(heard.messages[3].eventValueJson, R"({"points":7,"who":"Ann"})");
    // Reads the record back from the message, which checks the way from JSON to fields as well.
    EXPECT_EQ(heard.messages[3].GetEventValue<Bonus>(), (Bonus{7, "Ann"}));
}

// Two registrations give 2 messages for the first event. With one removed, the second event adds
// just 1, which makes 3.
TEST_F(RelayOffline, AHandlerAddedTwiceRunsTwiceAndRemovingTakesOneAway) {
    Heard heard("Relay.Twice");
    NetworkMessageDispatcher::AddNetworkEventListener("Relay.Twice", heard.handler);
    NetworkMessageDispatcher::SendNetworkEvent("Relay.Twice", true, false);
    Step();
    EXPECT_EQ(heard.messages.size(), 2u);
    NetworkMessageDispatcher::RemoveNetworkEventListener("Relay.Twice", heard.handler);
    NetworkMessageDispatcher::SendNetworkEvent("Relay.Twice", true, false);
    Step();
    EXPECT_EQ(heard.messages.size(), 3u);
}

TEST_F(RelayOffline, ContentWithoutANameIsIgnoredAndAWrongListenerFailsAlone) {
    Heard heard("Relay.Shape");
    // In turn: a bare number, the name as a bare string, a table with a value but no name, and a
    // table holding the name under an integer key.
    const std::vector<Value> ignored = {
        Value(int32_t{3}),
        Value("Relay.Shape"),
        Value(Table{{TableKey(std::string(NetworkMessageKeys::EventValue)), Value(int32_t{1})}}),
        Value(Table{{TableKey(int32_t{0}), Value("Relay.Shape")}}),
    };
    // Handed straight to the dispatcher, so the result can be checked without a Step.
    for (const Value& content : ignored) NetworkMessageDispatcher::OnNetworkEvent(99, content, 1);
    EXPECT_TRUE(heard.messages.empty());

    // A listener of another signature under the name: the hub's broadcast error, logged by the
    // room layer; later events still arrive.
    auto& hub = NetworkMessageDispatcher::messageCenter();
    VexScripts::Events::Callback<int> wrong(&heard, [](int) {});
    // Added through the hub itself, since the dispatcher's own call is used with handlers that
    // take a NetworkMessage.
    hub.AddListener("Relay.Wrong", wrong);
    test::LogCapture logs;
    // The failing event is sent first and both are delivered in the same Step, so the single
    // message in heard shows that the error did not stop the one behind it.
    NetworkMessageDispatcher::SendNetworkEvent("Relay.Wrong", true, false);
    NetworkMessageDispatcher::SendNetworkEvent("Relay.Shape", true, false);
    Step();
    // Removed before the checks, because the callback is a local and the hub is shared with other
    // tests.
    hub.RemoveListener("Relay.Wrong", wrong);
    EXPECT_TRUE(logs.Has("a handler failed")) << (logs.lines.empty() ? "" : logs.lines[0]);
    EXPECT_EQ(heard.messages.size(), 1u);
}

}  // namespace

namespace {
VX_REGISTER(Bonus)
}
