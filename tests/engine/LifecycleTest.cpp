// The engine's ordering and ownership rules: the tutorial of the engine layer.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "support/Recorder.h"

using namespace vx::engine;
using vx::test::CallLog;
using vx::test::Recorder;

namespace {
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
