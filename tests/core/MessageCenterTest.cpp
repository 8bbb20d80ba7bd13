// The hub's contract: signatures and their exact error texts, identity-based removal, the
// broadcast snapshot, and the untyped form.
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MessageCenter.h"

using namespace VexScripts::Events;

namespace {

// A receiver that records every call as "label:args".
struct Probe {
    explicit Probe(std::string l, std::vector<std::string>* log) : label(std::move(l)), calls(log) {}
    void On() { calls->push_back(label); }
    void OnInt(int v) { calls->push_back(label + ":" + std::to_string(v)); }
    void OnString(const std::string& s) { calls->push_back(label + ":" + s); }
    void OnThree(int a, float b, std::string c) {
        calls->push_back(label + ":" + std::to_string(a) + "," + std::to_string(static_cast<int>(b)) + "," + c);
    }
    std::string label;
    std::vector<std::string>* calls;
};

class MessageCenterTest : public ::testing::Test {
protected:
    Probe& Make(const std::string& label) { return probes.emplace_back(label, &calls); }
    MessageCenter hub;
    std::vector<std::string> calls;
    std::deque<Probe> probes;
};

template <class Fn>
std::string ErrorOf(Fn&& fn) {
    try {
        fn();
    } catch (const ListenerException& e) {
        return std::string("Listener: ") + e.what();
    } catch (const BroadcastException& e) {
        return std::string("Broadcast: ") + e.what();
    }
    return "no error";
}

}  // namespace

TEST_F(MessageCenterTest, SignatureErrorsHaveTheExactTextsAndLeaveTheHubUnchanged) {
    Probe& a = Make("a");
    hub.AddListener("Coins", Callback<int>(&a, &Probe::OnInt));

    EXPECT_EQ(ErrorOf([&] { hub.AddListener("Coins", Callback<std::string>(&a, &Probe::OnString)); }),
              "Listener: Attempting to add listener with inconsistent signature for event type Coins. Current "
              "listeners have type Callback<int> and listener being added has type Callback<std::string>");
    EXPECT_EQ(ErrorOf([&] { hub.RemoveListener("Nobody", Callback<int>(&a, &Probe::OnInt)); }),
              "Listener: Attempting to remove listener with for event type Nobody but current listener is null.");
    EXPECT_EQ(ErrorOf([&] { hub.RemoveListener("Coins", Callback<int, float, std::string>(&a, &Probe::OnThree)); }),
              "Listener: Attempting to remove listener with inconsistent signature for event type Coins. Current "
              "listeners have type Callback<int> and listener being removed has type "
              "Callback<int, float, std::string>");
    EXPECT_EQ(ErrorOf([&] { hub.Broadcast("Coins", std::string("ten")); }),
              "Broadcast: Broadcasting message Coins but listeners have a different signature than the broadcaster.");
    EXPECT_EQ(ErrorOf([&] { hub.Broadcast("Coins"); }),
              "Broadcast: Broadcasting message Coins but listeners have a different signature than the broadcaster.");
    EXPECT_EQ(ErrorOf([&] { hub.Broadcast("Coins", 1, 2); }),
              "Broadcast: Broadcasting message Coins but listeners have a different signature than the broadcaster.");
    EXPECT_EQ(hub.CreateBroadcastSignatureException("X").what(),
              std::string("Broadcasting message X but listeners have a different signature than the broadcaster."));
    EXPECT_TRUE(calls.empty()) << "a mismatched broadcast calls nobody";

    // Still exactly the one listener, still reachable.
    ASSERT_EQ(hub.eventTable().size(), 1u);
    EXPECT_EQ(hub.GetEventDelegate("Coins")->Size(), 1u);
    hub.Broadcast("Coins", 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:7"}));
}

TEST_F(MessageCenterTest, EveryArityDeliversItsArgumentsInOrderOfAdding) {
    Probe& a = Make("a");
    Probe& b = Make("b");
    hub.AddListener("Zero", Callback<>(&a, &Probe::On));
    hub.AddListener("Zero", Callback<>(&b, &Probe::On));
    hub.AddListener("One", Callback<std::string>(&a, &Probe::OnString));
    hub.AddListener("Three", Callback<int, float, std::string>(&b, &Probe::OnThree));
    int sum = 0;
    hub.AddListener("Two", Callback<int, int>(&sum, [&sum](int x, int y) { sum += x * 10 + y; }));

    hub.Broadcast("Zero");
    hub.Broadcast("One", "literal");  // a string literal is a std::string broadcast
    hub.Broadcast("Two", 4, 2);
    hub.Broadcast("Three", 1, 2.0f, std::string("c"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a:literal", "b:1,2,c"}));
    EXPECT_EQ(sum, 42);
    EXPECT_EQ(ErrorOf([&] { hub.Broadcast("Three", 1, 2.0, std::string("c")); }).substr(0, 10), "Broadcast:")
        << "double is not float: the argument types must match exactly";
}

TEST_F(MessageCenterTest, DuplicatesAreCalledPerRegistrationAndRemovalTakesTheLastEqualOne) {
    Probe& x = Make("x");
    Probe& y = Make("y");
    hub.AddListener("E", Callback<>(&x, &Probe::On));
    hub.AddListener("E", Callback<>(&y, &Probe::On));
    hub.AddListener("E", Callback<>(&x, &Probe::On));
    hub.Broadcast("E");
    EXPECT_EQ(calls, (std::vector<std::string>{"x", "y", "x"}));

    calls.clear();
    hub.RemoveListener("E", Callback<>(&x, &Probe::On));  // a new Callback, same (object, method)
    hub.Broadcast("E");
    EXPECT_EQ(calls, (std::vector<std::string>{"x", "y"})) << "the last x goes, the first stays";

    // Never added (other object; other method of the same object): nothing changes, no error.
    Probe& z = Make("z");
    hub.RemoveListener("E", Callback<>(&z, &Probe::On));
    hub.RemoveListener("E", Callback<>(&x, &Probe::On));
    calls.clear();
    hub.Broadcast("E");
    EXPECT_EQ(calls, (std::vector<std::string>{"y"}));
}

TEST_F(MessageCenterTest, TheEntryGoesWithItsLastListener) {
    Probe& a = Make("a");
    EXPECT_FALSE(hub.HasListener("E"));
    hub.Broadcast("E", 1);  // never registered: nothing happens, nothing raised
    hub.AddListener("E", Callback<int>(&a, &Probe::OnInt));
    EXPECT_TRUE(hub.HasListener("E"));
    EXPECT_FALSE(hub.HasListener("e")) << "names are case-sensitive";
    hub.RemoveListener("E", Callback<int>(&a, &Probe::OnInt));

    EXPECT_FALSE(hub.HasListener("E"));
    EXPECT_FALSE(hub.GetEventDelegate("E"));
    EXPECT_TRUE(hub.eventTable().empty());
    EXPECT_EQ(ErrorOf([&] { hub.RemoveListener("E", Callback<int>(&a, &Probe::OnInt)); }).substr(0, 9), "Listener:");
    hub.AddListener("E", Callback<std::string>(&a, &Probe::OnString));  // any signature again
    hub.Broadcast("E", std::string("s"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:s"}));
}

// A listener that changes the hub on its first call, while a broadcast runs.
struct Mutator {
    MessageCenter* hub;
    bool removeSelf, removeLater, addOne;
    Probe* later;
    Probe* added;
    int calls = 0;
    void On() {
        if (++calls > 1) return;
        if (removeSelf) hub->RemoveListener("E", Callback<>(this, &Mutator::On));
        if (removeLater) hub->RemoveListener("E", Callback<>(later, &Probe::On));
        if (addOne) hub->AddListener("E", Callback<>(added, &Probe::On));
    }
};

TEST_F(MessageCenterTest, ABroadcastCallsTheListAsItWasWhenItBegan) {
    struct Case {
        const char* what;
        bool removeSelf, removeLater, addOne;
        std::vector<std::string> first, second;
        int mutatorCalls;
    };
    const Case cases[] = {
        {"removes itself, adds one", true, false, true, {"before", "later"}, {"before", "later", "added"}, 1},
        {"removes one not reached yet", false, true, false, {"before", "later"}, {"before"}, 2},
        {"removes itself and the rest, adds one", true, true, true, {"before", "later"}, {"before", "added"}, 1},
    };
    for (const Case& c : cases) {
        MessageCenter local;
        calls.clear();
        Probe& before = Make("before");
        Probe& later = Make("later");
        Probe& added = Make("added");
        Mutator m{&local, c.removeSelf, c.removeLater, c.addOne, &later, &added};
        local.AddListener("E", Callback<>(&before, &Probe::On));
        local.AddListener("E", Callback<>(&m, &Mutator::On));
        local.AddListener("E", Callback<>(&later, &Probe::On));

        local.Broadcast("E");
        EXPECT_EQ(calls, c.first) << c.what;
        calls.clear();
        local.Broadcast("E");
        EXPECT_EQ(calls, c.second) << c.what;
        EXPECT_EQ(m.calls, c.mutatorCalls) << c.what;
    }
}

TEST_F(MessageCenterTest, AThrowingListenerStopsTheBroadcastAndTheHubStaysUsable) {
    Probe& after = Make("after");
    int key = 0;
    hub.AddListener("E", Callback<int>(&key, [](int v) {
                        if (v < 0) throw std::runtime_error("bad value");
                    }));
    hub.AddListener("E", Callback<int>(&after, &Probe::OnInt));
    EXPECT_THROW(hub.Broadcast("E", -1), std::runtime_error);
    EXPECT_TRUE(calls.empty());
    hub.RemoveListener("E", Callback<int>(&key, [](int) {}));  // keyed: the key is the identity
    hub.Broadcast("E", -1);
    EXPECT_EQ(calls, (std::vector<std::string>{"after:-1"}));
}

namespace {
struct PeerMessage {
    std::string name;
};
// A listener type of another subsystem's own, registered through the untyped form.
struct PeerMessageHandler {
    void (*fn)(const PeerMessage&);
    void operator()(const PeerMessage& m) const { fn(m); }
    bool operator==(const PeerMessageHandler&) const = default;
};
std::vector<std::string> peerCalls;
void RecordPeer(const PeerMessage& m) { peerCalls.push_back(m.name); }
}  // namespace

TEST_F(MessageCenterTest, AnyCallableTypeIsASignatureOfItsOwn) {
    peerCalls.clear();
    hub.AddListener("Net", PeerMessageHandler{&RecordPeer});
    hub.AddListener("Net", PeerMessageHandler{&RecordPeer});

    // The relay's way: take the list and call it when it is of its own type.
    EventDelegate d = hub.GetEventDelegate("Net");
    ASSERT_TRUE(d);
    ASSERT_NE(d.As<PeerMessageHandler>(), nullptr);
    EXPECT_EQ(d.As<Callback<PeerMessage>>(), nullptr);
    for (const auto& h : *d.As<PeerMessageHandler>()) h(PeerMessage{"via delegate"});
    hub.BroadcastAs<PeerMessageHandler>("Net", PeerMessage{"untyped"});
    EXPECT_EQ(peerCalls, (std::vector<std::string>{"via delegate", "via delegate", "untyped", "untyped"}));

    // A typed listener of the same argument is a different signature.
    Probe& a = Make("a");
    EXPECT_EQ(ErrorOf([&] { hub.AddListener("Net", Callback<>(&a, &Probe::On)); }),
              "Listener: Attempting to add listener with inconsistent signature for event type Net. Current "
              "listeners have type (anonymous namespace)::PeerMessageHandler and listener being added has type "
              "Callback");
    EXPECT_EQ(ErrorOf([&] { hub.Broadcast("Net", PeerMessage{"typed"}); }).substr(0, 10), "Broadcast:");

    hub.RemoveListener("Net", PeerMessageHandler{&RecordPeer});
    EXPECT_EQ(hub.GetEventDelegate("Net")->Size(), 1u);
    EXPECT_EQ(d->Size(), 2u) << "the snapshot taken before is unchanged";
}

namespace {
constexpr EventName kE{"E"};
constexpr char kOtherCopy[] = "xE";
constexpr EventName kSameText{std::string_view(kOtherCopy + 1, 1)};  // "E" at another address

struct SelfRemover {
    MessageCenter* hub;
    int calls = 0;
    void On() {
        ++calls;
        hub->RemoveListener(kE, Callback<>(this, &SelfRemover::On));
        hub->Broadcast(kE);  // the list it was on is gone: nothing is found
    }
};
}  // namespace

TEST_F(MessageCenterTest, InternedNamesFindTheSameListenersAsTheirTextAndForgetRemovedOnes) {
    Probe& a = Make("a");
    Probe& f = Make("f");
    hub.AddListener(kE, Callback<int>(&a, &Probe::OnInt));
    hub.Broadcast(kE, 1);
    hub.Broadcast(kSameText, 2);
    hub.Broadcast("E", 3);
    hub.AddListener("F", Callback<int>(&f, &Probe::OnInt));
    hub.Broadcast("F", 4);  // found by text in between
    hub.Broadcast(kE, 5);
    EXPECT_EQ(ErrorOf([&] { hub.Broadcast(kE, std::string("x")); }).substr(0, 10), "Broadcast:");
    hub.RemoveListener("E", Callback<int>(&a, &Probe::OnInt));
    hub.Broadcast(kE, 6);  // no entry any more
    hub.AddListener("E", Callback<int>(&f, &Probe::OnInt));
    hub.Broadcast(kE, 7);  // a new entry under the same name
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1", "a:2", "a:3", "f:4", "a:5", "f:7"}));
}

TEST_F(MessageCenterTest, TheOnlyListenerRemovingItselfMidBroadcastLeavesNothingBehind) {
    SelfRemover r{&hub};
    hub.AddListener(kE, Callback<>(&r, &SelfRemover::On));
    hub.Broadcast(kE);
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(hub.HasListener(kE));
    hub.Broadcast(kE);
    EXPECT_EQ(r.calls, 1);
    // A handle taken before keeps the old list readable after the hub dropped it.
    hub.AddListener(kE, Callback<>(&r, &SelfRemover::On));
    const EventDelegate held = hub.GetEventDelegate(kE);
    hub.Broadcast(kE);
    EXPECT_EQ(r.calls, 2);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->Size(), 1u);
}

namespace {
// On "E": the first listener adds one (so the hub makes a copy of the list mid-broadcast) and
// broadcasts "E" again; in that nested broadcast the second listener removes the first. The
// nested broadcast walks the copy, so the removal must go to yet another copy. Later, in an
// outer broadcast of its own, the second listener removes itself from that list, which the hub
// made during the earlier broadcast.
struct NestedChanger {
    MessageCenter* hub;
    Probe* added;
    bool nested = false;
    bool removeSelf = false;
    void First() {
        if (nested) return;
        hub->AddListener("E", Callback<>(added, &Probe::On));
        nested = true;
        hub->Broadcast("E");
        nested = false;
    }
    void Second() {
        if (nested) hub->RemoveListener("E", Callback<>(this, &NestedChanger::First));
        if (removeSelf) hub->RemoveListener("E", Callback<>(this, &NestedChanger::Second));
        removeSelf = false;
    }
};
}  // namespace

TEST_F(MessageCenterTest, ANestedBroadcastWalksAListMadeDuringTheOuterOneAsItWasWhenItBegan) {
    Probe& last = Make("last");
    Probe& added = Make("added");
    NestedChanger c{&hub, &added};
    hub.AddListener("E", Callback<>(&c, &NestedChanger::First));
    hub.AddListener("E", Callback<>(&c, &NestedChanger::Second));
    hub.AddListener("E", Callback<>(&last, &Probe::On));

    hub.Broadcast("E");
    // Nested: first (returns), second (removes first), last, added; then the outer walk goes on
    // over the list it began with: second, last.
    EXPECT_EQ(calls, (std::vector<std::string>{"last", "added", "last"}));
    EXPECT_EQ(hub.GetEventDelegate("E")->Size(), 3u);
    calls.clear();
    c.removeSelf = true;
    hub.Broadcast("E");
    EXPECT_EQ(calls, (std::vector<std::string>{"last", "added"}));
    calls.clear();
    hub.Broadcast("E");
    EXPECT_EQ(calls, (std::vector<std::string>{"last", "added"}));
}
