// VexSingleton and VexPersistentSingleton: creation on demand, duplicates, quitting.
#include <gtest/gtest.h>

#include "core/VexPersistentSingleton.h"
#include "core/VexSingleton.h"
#include "engine/Scene.h"
#include "engine/Log.h"
#include "support/Recorder.h"

using namespace vx::engine;

namespace VexScripts {

// Used for the rules of an instance that lives and dies with its scene; KeptSingleton covers the
// one that outlives it.
class PlainSingleton : public VexSingleton<PlainSingleton> {
    VX_TYPE(PlainSingleton, vx::engine::Component)
public:
    // The default 1 marks a fresh component, while the template sets 42, so the value tells which
    // way the instance was made.
    int tuning = 1;
    static void Describe(Describer<PlainSingleton>& d) { d.Field("tuning", &PlainSingleton::tuning); }
};
VX_REGISTER(PlainSingleton)

class KeptSingleton : public VexPersistentSingleton<KeptSingleton> {
    VX_TYPE(KeptSingleton, vx::engine::Component)
};
VX_REGISTER(KeptSingleton)

namespace {
class VexSingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Class-wide state outlives the World of a single test. Without the reset, a test could
        // meet the instance or the quit state left by the one before it.
        PlainSingleton::ResetClassState();
        KeptSingleton::ResetClassState();
        // The scene file has to exist before the load below. Its object "Thing" later serves to
        // show that this scene was unloaded.
        assets.Write("scenes/Other.json", R"({"name": "Other", "objects": [{"name": "Thing"}]})");
        world.LoadSceneNow("Other");
    }
    // Declared before world, so it is destroyed after it and the files stay in place as long as
    // the world exists.
    vx::test::TempAssets assets;
    World world;
};
}  // namespace

TEST_F(VexSingletonTest, WithoutTemplateAnEmptyObjectNamedLikeTheClassGetsAFreshComponent) {
    EXPECT_FALSE(PlainSingleton::InstanceExists());
    PlainSingleton* s = PlainSingleton::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameObject().GetName(), "PlainSingleton");
    EXPECT_EQ(s->tuning, 1);
    EXPECT_EQ(s->gameObject().Components().size(), 2u) << "transform and the singleton only";
    EXPECT_TRUE(PlainSingleton::InstanceExists());
    EXPECT_EQ(PlainSingleton::Instance(), s);
}

TEST_F(VexSingletonTest, TheTemplateNamedAfterTheClassIsCopied) {
    // The template is found by its file name. The name inside it differs on purpose: the copy must
    // still be called after the class, and must bring its child along.
    assets.Write("templates/PlainSingleton.json",
                 R"({"name": "FromTemplate", "components": [{"type": "PlainSingleton", "tuning": 42}],
                     "children": [{"name": "Part"}]})");
    PlainSingleton* s = PlainSingleton::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->tuning, 42);
    EXPECT_EQ(s->gameObject().GetName(), "PlainSingleton");
    EXPECT_NE(s->transform().Find("Part"), nullptr);
}

TEST_F(VexSingletonTest, ADuplicateDestroysItsOwnObjectAndTheFirstStays) {
    PlainSingleton* first = PlainSingleton::Instance();
    GameObject* other = world.CreateGameObject("Second");
    other->AddComponent<PlainSingleton>();
    // A Ref turns false once its object is gone, whereas the raw pointer would dangle after the
    // step below.
    Ref<GameObject> otherRef(other);
    world.Step(1.0 / 60);
    EXPECT_FALSE(otherRef) << "the duplicate's object is destroyed";
    EXPECT_EQ(PlainSingleton::Instance(), first);
}

TEST_F(VexSingletonTest, AfterQuitNoNewInstanceIsMade) {
    PlainSingleton* s = PlainSingleton::Instance();
    world.NotifyApplicationQuit();
    EXPECT_EQ(PlainSingleton::Instance(), s) << "still registered until it is gone";
    // The object is gone only after the step, so the checks that no instance is left come after
    // it.
    Destroy(&s->gameObject());
    world.Step(1.0 / 60);
    EXPECT_FALSE(PlainSingleton::InstanceExists());
    EXPECT_EQ(PlainSingleton::Instance(), nullptr);
    // Asking for the instance after the quit must not leave an object behind in the world either.
    EXPECT_EQ(world.Find("PlainSingleton"), nullptr);
}

TEST_F(VexSingletonTest, PersistentInstanceSurvivesSceneLoadsAndACopyInTheNewSceneGoes) {
    assets.Write("scenes/WithCopy.json",
                 R"({"name": "WithCopy", "objects": [{"name": "Copy", "components": [{"type": "KeptSingleton"}]}]})");
    KeptSingleton* kept = KeptSingleton::Instance();
    Ref<KeptSingleton> ref(kept);
    world.LoadScene("WithCopy");
    // LoadScene takes effect as the frames run, so the instance, the copy and the old scene are
    // looked at only afterwards.
    world.RunFrames(2);
    EXPECT_EQ(ref.Get(), kept);
    EXPECT_EQ(KeptSingleton::Instance(), kept);
    EXPECT_EQ(world.Find("Copy"), nullptr) << "the scene's copy destroyed itself";
    EXPECT_EQ(world.Find("Thing"), nullptr) << "the old scene is gone";
}

TEST_F(VexSingletonTest, PlainInstanceGoesWithItsScene) {
    Ref<PlainSingleton> ref(PlainSingleton::Instance());
    // Loading the scene that is already open replaces it all the same, and the instance created in
    // it goes too.
    world.LoadScene("Other");
    world.RunFrames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(PlainSingleton::InstanceExists());
    EXPECT_NE(PlainSingleton::Instance(), nullptr) << "made again on demand";
}

}  // namespace VexScripts
