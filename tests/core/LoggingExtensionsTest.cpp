/*
 * Checks that log calls on a component and on a data asset put the right prefix before the message
 * and keep their severity, and that nothing is logged outside development builds. One test runs
 * both halves by switching the application-wide build flag.
 */
#include <gtest/gtest.h>

#include "core/LoggingExtensions.h"
#include "engine/Application.h"
#include "engine/DataAsset.h"
#include "engine/World.h"
#include "support/Recorder.h"
#include "support/LogCapture.h"

using namespace vx::engine;
namespace LE = VexScripts::LoggingExtensions;


TEST(LoggingExtensions, BothFormatsAtTheirSeverityInDevelopmentBuildsOnly) {
    World world;
    auto* r = world.CreateGameObject("Car 7")->AddComponent<vx::test::Recorder>();
    DataAsset asset;
    asset.SetName("Tips");
    // The flag is shared by the whole process, so its old value is kept here and put back at the
    // end for later tests.
    const bool wasDev = Application::isDevelopmentBuild();
    Application::SetDevelopmentBuild(true);
    {
        vx::test::LogCapture c;
        LE::Log(*r, "one");
        LE::LogWarning(*r, "two");
        LE::LogError(asset, "three");
        ASSERT_EQ(c.entries.size(), 3u);
        EXPECT_EQ(c.entries[0], std::make_pair(LogLevel::Info, std::string("[GameObject: Car 7 > Script: Recorder] one")));
        EXPECT_EQ(c.entries[1].first, LogLevel::Warning);
        EXPECT_EQ(c.entries[2], std::make_pair(LogLevel::Error,
                                             std::string("[Scriptable Object: Tips > Script: DataAsset] three")));
    }
    Application::SetDevelopmentBuild(false);
    {
        // A fresh capture, so the three entries from the first half cannot count against the empty
        // check.
        vx::test::LogCapture c;
        LE::LogError(*r, "hidden");
        LE::Log(asset, "hidden");
        EXPECT_TRUE(c.entries.empty());
    }
    Application::SetDevelopmentBuild(wasDev);
}
