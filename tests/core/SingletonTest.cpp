// ZaproUI::Singleton: found or created, kept across loads, silent once the application quits.
#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "support/Recorder.h"

using namespace vx::engine;

namespace ZaproUI {

// Adds nothing of its own, so the tests see only what the Singleton base does.
class PrizeDesk : public Singleton<PrizeDesk> {
    VX_TYPE(PrizeDesk, vx::engine::Component)
};
VX_REGISTER(PrizeDesk)

namespace {
class SingletonTest : public ::testing::Test {
protected:
    // The class state and the quit flag both outlive a test, so each test starts with no known
    // instance and a running application.
    void SetUp() override {
        PrizeDesk::ResetClassState();
        Application::ClearQuit();
        assets.Write("scenes/Desk.json",
                     R"({"name": "Desk", "objects": [{"name": "Desk", "components": [{"type": "PrizeDesk"}]}]})");
        assets.Write("scenes/Empty.json", R"({"name": "Empty", "objects": []})");
    }
    // One test ends with the application marked as quit. Clearing that here keeps it from
    // silencing singletons in tests that run later.
    void TearDown() override { Application::ClearQuit(); }
    vx::test::TempAssets assets;
    World world;
};
}  // namespace

TEST_F(SingletonTest, CreatedOnDemandUnderItsFullNameAndKeptAcrossLoads) {
    // This scene has no PrizeDesk, so Instance() has to create one.
    ASSERT_TRUE(world.LoadSceneNow("Empty"));
    PrizeDesk* d = PrizeDesk::Instance();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->gameObject().GetName(), "(singleton) ZaproUI::PrizeDesk");
    // Loading a scene would remove an ordinary scene object. The same pointer afterwards shows
    // that the created one was kept.
    world.LoadScene("Empty");
    world.RunFrames(1);
    EXPECT_EQ(PrizeDesk::Instance(), d);
}

TEST_F(SingletonTest, ASceneInstanceIsFoundAndLookedUpAgainAfterItsSceneGoes) {
    ASSERT_TRUE(world.LoadSceneNow("Desk"));
    PrizeDesk* d = PrizeDesk::Instance();
    EXPECT_EQ(d->gameObject().GetName(), "Desk");
    world.LoadScene("Desk");
    world.RunFrames(1);
    PrizeDesk* again = PrizeDesk::Instance();
    ASSERT_NE(again, nullptr) << "a scene change is not the end of the application";
    // The plain name shows that the reloaded scene's own object was found. A created one would be
    // called "(singleton) ZaproUI::PrizeDesk".
    EXPECT_EQ(again->gameObject().GetName(), "Desk");
}

TEST_F(SingletonTest, NoAnswerOnceTheApplicationQuits) {
    ASSERT_TRUE(world.LoadSceneNow("Desk"));
    // Looks the instance up before the quit, so the null below cannot come from a missing object.
    ASSERT_NE(PrizeDesk::Instance(), nullptr);
    world.NotifyApplicationQuit();
    EXPECT_EQ(PrizeDesk::Instance(), nullptr);
}

}  // namespace ZaproUI
