// The match state a peer writes for comparison with other peers, and its settling: the real
// arena in the room layer's offline mode.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "arena/Destructable.h"
#include "arena/MatchState.h"
#include "arena/MatchWorld.h"
#include "engine/Files.h"
#include "roomservice/NetworkView.h"

using namespace vx::engine;
using nlohmann::json;

namespace {

// Finds the entry with this view id, or returns null. The pointer leads into the caller's state,
// so it is valid only while that object lives and is not changed.
const json* FindView(const json& state, int view) {
    for (const auto& o : state["objects"])
        if (o["view"] == view) return &o;
    return nullptr;
}

// A file that cannot be read gives a null value, which fails an is_object() check; text that is
// not JSON makes parse throw.
json ReadState(const std::string& path) {
    std::string text;
    if (!Files::ReadText(path, text)) return json();
    return json::parse(text);
}

}  // namespace

TEST(MatchState, CapturesCarsPickupsAndPlayersOfTheArena) {
    vx::test::MatchWorld m;
    ASSERT_TRUE(m.UntilCarLeftGarage());
    GameObject* car = m.LocalCar();
    auto* health = car->GetComponent<Vexbrum::CarHealth>();
    health->ReduceHealth(30);
    auto* pack = m.world.Find("HealthPack1")->GetComponent<Vexbrum::Destructable>();
    ASSERT_NE(pack, nullptr);
    pack->Destroy();
    // The destruction gets two frames to take effect before the state is captured.
    m.world.RunFrames(2);

    const json state = Vexbrum::MatchState::Capture(m.world);
    ASSERT_TRUE(state["inRoom"].get<bool>());
    // Offline this peer is alone in the room, so it is the master as well.
    EXPECT_EQ(state["master"], state["actor"]);
    const int carView = car->GetComponent<vx::room::NetworkView>()->GetViewId();
    const json* c = FindView(state, carView);
    ASSERT_NE(c, nullptr) << state.dump(1);
    EXPECT_EQ((*c)["health"].get<float>(), health->maxValue - 30);
    EXPECT_FALSE((*c)["dead"].get<bool>());
    EXPECT_EQ((*c)["owner"], state["actor"]);

    // A used pickup keeps its entry in the state; the flags tell that it is gone.
    const json* used = FindView(state, pack->GetComponent<vx::room::NetworkView>()->GetViewId());
    ASSERT_NE(used, nullptr);
    EXPECT_TRUE((*used)["destroyed"].get<bool>());
    EXPECT_FALSE((*used)["present"].get<bool>());
    EXPECT_EQ((*used)["owner"], 0) << "scene pickups belong to the room";
    int available = 0;
    // The key is looked up first because reading a missing key from a const json object is not
    // allowed.
    for (const auto& o : state["objects"])
        if (o.contains("present") && o["present"].get<bool>()) ++available;
    EXPECT_GE(available, 5) << "the other pickups are there: " << state.dump(1);
    ASSERT_EQ(state["players"].size(), 1u);
    EXPECT_EQ(state["players"][0]["nickname"], "Ann");
}

TEST(MatchState, WriterStopsTheClockAndWritesOnceTheRoomIsQuiet) {
    vx::test::MatchWorld m;
    ASSERT_TRUE(m.UntilCarLeftGarage());
    auto* health = m.LocalCar()->GetComponent<Vexbrum::CarHealth>();
    const std::string path = m.dataDir + "/state.json";
    Vexbrum::MatchStateWriter writer(path, 0.15, 10);
    writer.Begin(m.world);
    // Taken after Begin, which stops the clock; the comparison at the end is exact because no
    // later step may add to it.
    const double frozenAt = m.world.time;

    // Calls still being made keep it waiting; each is applied meanwhile.
    const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    int hits = 0;
    // The loop is timed by the system's steady clock, since the game's stands still. A call about
    // every 10 ms leaves no gap near the writer's 0.15 s.
    while (std::chrono::steady_clock::now() < busyUntil) {
        health->ReduceHealth(1);
        // The number of turns depends on the machine, so it is counted and used for the expected
        // health below.
        ++hits;
        m.world.Step(1.0 / 60);
        EXPECT_FALSE(writer.Tick(m.world)) << "written while calls were still arriving";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bool written = false;
    // With 5 ms of sleep in each turn, 200 turns last at least a second, several times the 0.15 s,
    // and the cap ends the loop if nothing is ever written.
    for (int i = 0; i < 200 && !written; ++i) {
        m.world.Step(1.0 / 60);
        written = writer.Tick(m.world);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(written);
    EXPECT_TRUE(writer.ok());
    EXPECT_FALSE(writer.Tick(m.world)) << "written once";
    EXPECT_EQ(m.world.time, frozenAt) << "the game clock stood still";

    const json state = ReadState(path);
    ASSERT_TRUE(state.is_object());
    EXPECT_TRUE(state["settled"].get<bool>());
    const json* c = FindView(state, m.LocalCar()->GetComponent<vx::room::NetworkView>()->GetViewId());
    ASSERT_NE(c, nullptr);
    // The written health includes each hit made after Begin: stopping the clock did not hold the
    // calls back.
    EXPECT_EQ((*c)["health"].get<float>(), health->maxValue - static_cast<float>(hits));
}

TEST(MatchState, OutsideARoomOrUnwritableItSaysSo) {
    // This world loads no match and enters no room, so there is nothing to wait for and the first
    // Tick already writes.
    vx::test::CarTestWorld w;
    const std::string path = w.dataDir + "/state.json";
    Vexbrum::MatchStateWriter writer(path, 0.1, 10);
    writer.Begin(w.world);
    ASSERT_TRUE(writer.Tick(w.world));
    EXPECT_TRUE(writer.ok());
    EXPECT_FALSE(ReadState(path)["inRoom"].get<bool>());

    // The folder does not exist, so the write fails. Tick still returns true, which lets a caller
    // that waits for it go on, and ok() carries the failure.
    Vexbrum::MatchStateWriter nowhere(w.dataDir + "/no/such/folder/state.json", 0.1, 10);
    nowhere.Begin(w.world);
    EXPECT_TRUE(nowhere.Tick(w.world));
    EXPECT_FALSE(nowhere.ok());
}
