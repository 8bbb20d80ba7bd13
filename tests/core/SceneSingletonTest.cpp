// SceneSingleton: found in the scene or made temporary; Init once per class and run.
#include <gtest/gtest.h>

#include "core/SceneSingleton.h"
#include "engine/Log.h"
#include "support/Recorder.h"
#include "support/LogCapture.h"

using namespace vx::engine;

namespace VexScripts {

// A minimal singleton that counts its Init calls. The counter is static, so it adds up over all
// instances, including one replaced by a scene load.
class ArenaDirector : public SceneSingleton<ArenaDirector> {
    VX_TYPE(ArenaDirector, vx::engine::Component)
public:
    static inline int inits = 0;
    void Init() override { ++inits; }
};
VX_REGISTER(ArenaDirector)

namespace {
class SceneSingletonTest : public ::testing::Test {
protected:
    // The singleton's state belongs to the class and would carry over from the test before.
    // Without this reset, Init would count as already done and inits would start from an old
    // total.
    void SetUp() override {
        ArenaDirector::ResetClassState();
        ArenaDirector::inits = 0;
        assets.Write("scenes/Arena.json",
                     R"({"name": "Arena", "objects": [{"name": "Director", "components": [{"type": "ArenaDirector"}]}]})");
        assets.Write("scenes/Empty.json", R"({"name": "Empty", "objects": []})");
    }
    // Declared before world, so the asset files are destroyed after the world that loads from
    // them.
    vx::test::TempAssets assets;
    World world;
};
}  // namespace

TEST_F(SceneSingletonTest, TheScenesInstanceIsInitialisedOncePerRun) {
    ASSERT_TRUE(world.LoadSceneNow("Arena"));
    ArenaDirector* first = ArenaDirector::instance();
    EXPECT_EQ(first->gameObject().GetName(), "Director");
    EXPECT_FALSE(ArenaDirector::isTemporaryInstance());
    EXPECT_EQ(ArenaDirector::inits, 1);

    world.LoadScene("Arena");  // the scene again: a new instance, registered, not initialised
    // The load is only requested above. A frame has to run before instance() can be expected to
    // find the new scene's Director.
    world.RunFrames(1);
    ArenaDirector* second = ArenaDirector::instance();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(second->gameObject().GetName(), "Director");
    EXPECT_EQ(ArenaDirector::inits, 1);
}

TEST_F(SceneSingletonTest, WithoutOneATemporaryInstanceIsMadeWithAWarning) {
    ASSERT_TRUE(world.LoadSceneNow("Empty"));
    // Capturing starts after the scene load, so the list compared below holds only what instance()
    // logs.
    vx::test::LogCapture log;
    ArenaDirector* d = ArenaDirector::instance();
    const std::vector<std::string> warnings = log.Lines(LogLevel::Warning);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(ArenaDirector::isTemporaryInstance());
    EXPECT_EQ(ArenaDirector::inits, 1);
    EXPECT_EQ(warnings, std::vector<std::string>{"No instance of VexScripts::ArenaDirector, a temporary one is created."});
    // A second call must return the same temporary instance and not make another.
    EXPECT_EQ(ArenaDirector::instance(), d);
}

}  // namespace VexScripts
