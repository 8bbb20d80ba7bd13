// ComponentExtensions: finding and adding companions, timers owned by their component.
#include <gtest/gtest.h>

#include "core/ComponentExtensions.h"
#include "engine/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "support/Recorder.h"
#include "support/LogCapture.h"

using namespace vx::engine;
namespace CE = VexScripts::ComponentExtensions;

namespace {
// Returns the errors logged while f runs. The capture has to exist before f is called, and its
// lines are read before it goes out of scope.
std::vector<std::string> Errors(const std::function<void()>& f) {
    vx::test::LogCapture log;
    f();
    return log.Errors();
}
}  // namespace

TEST(ComponentExtensions, InitializeComponentVarFillsOnlyEmptyFieldsAndNamesWhatIsMissing) {
    World world;
    GameObject* go = world.CreateGameObject("Panel");
    auto* self = go->AddComponent<vx::test::Recorder>();
    Text* own = go->AddComponent<Text>();
    Text* elsewhere = world.CreateGameObject("Other")->AddComponent<Text>();

    // A null field is the case that starts a lookup. The answer must be the Text on self's own
    // object, not the one on "Other".
    Text* empty = nullptr;
    CE::InitializeComponentVar(*self, empty);
    EXPECT_EQ(empty, own);

    // The preset Text sits on another object, so a repeated lookup would swap it for own and show
    // up here.
    Ref<Text> preset(elsewhere);
    CE::InitializeComponentVar(*self, preset);
    EXPECT_EQ(preset.Get(), elsewhere) << "a field already set is not looked up again";

    // Panel has no Image yet, so the lookup fails: the field stays null and the error names the
    // object first, then the type.
    Image* missing = nullptr;
    EXPECT_EQ(Errors([&] { CE::InitializeComponentVar(*self, missing); }),
              std::vector<std::string>{"Panel is missing component Image"});
    EXPECT_EQ(missing, nullptr);

    // The first call has to add the Image and the second has to return that same one, so the count
    // ends at 1, not 2.
    Image* added = CE::AddOrGetComponent<Image>(*self);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(CE::AddOrGetComponent<Image>(*self), added);
    EXPECT_EQ(go->GetComponents<Image>().size(), 1u);
}

TEST(ComponentExtensions, ExecuteOnTimerFiresOnceAfterItsTimeUnlessItsOwnerStopsIt) {
    World world;
    auto* owner = world.CreateGameObject("Timer")->AddComponent<vx::test::Recorder>();
    int fired = 0;
    CE::ExecuteOnTimer(*owner, 0.5f, [&] { ++fired; });
    // The condition is false throughout, so only the time limit ends the run. 0.45 s falls short
    // of the 0.5 s timer, and 0.1 s more passes it.
    world.RunUntil([] { return false; }, 0.45);
    EXPECT_EQ(fired, 0);
    world.RunUntil([] { return false; }, 0.1);
    EXPECT_EQ(fired, 1);
    world.RunFrames(60);
    EXPECT_EQ(fired, 1);

    CE::ExecuteOnTimer(*owner, 0.5f, [&] { ++fired; });
    owner->SetEnabled(false);  // disabling the owner drops the timer
    // Enabling the owner again must not revive the dropped timer, so fired is still 1 afterwards.
    owner->SetEnabled(true);
    world.RunFrames(60);
    EXPECT_EQ(fired, 1);

    // Here the owner stays enabled, so only the handle's Stop can keep the callback from running.
    auto handle = CE::ExecuteOnTimer(*owner, 0.5f, [&] { ++fired; });
    handle.Stop();
    world.RunFrames(60);
    EXPECT_EQ(fired, 1);

    // No callback: the timer runs its time and ends, without an error.
    auto bare = CE::ExecuteOnTimer(*owner, 0.1f, nullptr);
    EXPECT_TRUE(bare.IsRunning());
    EXPECT_TRUE(Errors([&] { world.RunFrames(20); }).empty());
    EXPECT_FALSE(bare.IsRunning());
    EXPECT_EQ(fired, 1);
}
