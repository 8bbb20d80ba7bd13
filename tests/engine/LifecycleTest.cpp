// The engine's ordering and ownership rules: the tutorial of the engine layer.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "support/Recorder.h"

using namespace vx::engine;
using vx::test::CallLog;
using vx::test::Recorder;

namespace {
// In its Update, destroys its target object at once (as a scene unload does).
class DestroysInUpdate : public Component {
    VX_TYPE(DestroysInUpdate, Component)
public:
    Ref<GameObject> target;
    void Update() override {
        if (GameObject* t = target.Get()) World::Current().DestroyImmediate(t);
    }
    static void Describe(Describer<DestroysInUpdate>&) {}
};
VX_REGISTER(DestroysInUpdate)

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { CallLog().clear(); }
    World world;
};

Recorder* Make(World& w, const std::string& label, GameObject** out = nullptr) {
    GameObject* go = w.CreateGameObject(label);
    auto* r = go->AddComponentUninitialized(Recorder::StaticType());
    static_cast<Recorder*>(r)->label = label;
    w.ActivateComponent(r);
    if (out) *out = go;
    return static_cast<Recorder*>(r);
}
}  // namespace

TEST_F(LifecycleTest, CallbacksRunInFrameOrder) {
    Make(world, "a");
    Make(world, "b");
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    CallLog().clear();
    world.Step(1.0 / 60);
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate",
                                                   "b.LateUpdate"}));
}

// The frame's walk over the components must not touch one freed earlier in the same walk
// (under the address sanitizer a use after free fails this test).
TEST_F(LifecycleTest, AComponentDestroyedAtOnceByAnEarlierOneIsNotCalledLaterInTheFrame) {
    GameObject* killer = world.CreateGameObject("killer");
    auto* d = static_cast<DestroysInUpdate*>(killer->AddComponent(DestroysInUpdate::StaticType()));
    GameObject* victim = nullptr;
    Make(world, "v", &victim);
    Make(world, "w");
    d->target.Reset(victim);
    world.Step(1.0 / 60);  // Start, then the first Update destroys the victim before its turn
    EXPECT_FALSE(d->target);
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"v.Awake", "v.OnEnable", "w.Awake", "w.OnEnable", "v.Start", "w.Start",
                                                   "v.OnDisable", "v.OnDestroy", "w.Update", "w.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    GameObject* go = nullptr;
    Make(world, "a", &go);
    GameObject* child = world.CreateGameObject("child");
    child->transform().SetParent(&go->transform());
    auto* c = static_cast<Recorder*>(child->AddComponent(Recorder::StaticType()));
    c->label.assign(1, 'c');  // not = "c": GCC 12 at -O3 warns falsely on that copy
    Ref<GameObject> ref(go), childRef(child);
    world.Step(1.0 / 60);
    CallLog().clear();

    world.Destroy(go);
    EXPECT_TRUE(ref) << "alive until the end of the frame";
    world.Step(1.0 / 60);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    // Update still ran in the frame of the Destroy call? No: Destroy came between frames, so the
    // frame ran Update, then disabled and destroyed parent and child.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"a.Update", "c.Update", "a.LateUpdate", "c.LateUpdate",
                                                   "a.OnDisable", "c.OnDisable", "a.OnDestroy", "c.OnDestroy"}));
}

TEST_F(LifecycleTest, InactiveObjectAwakesWhenFirstActivated) {
    GameObject* go = world.CreateGameObject("x");
    go->SetActive(false);
    auto* r = static_cast<Recorder*>(go->AddComponent(Recorder::StaticType()));
    EXPECT_TRUE(CallLog().empty());
    go->SetActive(true);
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    r->SetEnabled(false);
    r->SetEnabled(true);
    EXPECT_EQ(CallLog().back(), "r.OnEnable");
    EXPECT_EQ(std::count(CallLog().begin(), CallLog().end(), "r.Awake"), 1);
}

TEST_F(LifecycleTest, ChildKeepsItsOwnFlagWhenParentToggles) {
    GameObject* parent = world.CreateGameObject("p");
    GameObject* child = world.CreateGameObject("c");
    child->transform().SetParent(&parent->transform());
    child->SetActive(false);
    auto* r = static_cast<Recorder*>(child->AddComponent(Recorder::StaticType()));
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_FALSE(r->IsActiveAndEnabled());
    EXPECT_TRUE(CallLog().empty());
}
