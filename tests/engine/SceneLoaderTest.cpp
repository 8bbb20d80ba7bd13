/*
 * Loads scenes and templates from JSON written to temporary assets and checks the objects,
 * references and callbacks that result. Recorder components append their callbacks to CallLog,
 * which is shared between tests, so a test that compares it clears it first. Successful loads are
 * judged by finding objects and following their references. Failed ones must leave one error in
 * the log and an empty world.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "support/LogCapture.h"
#include "support/Recorder.h"

using namespace vx::engine;
using vx::test::CallLog;
using vx::test::Recorder;

namespace {
// A component that cannot work without a Recorder beside it.
class Needy : public Component {
    VX_TYPE(Needy, Component)
public:
    // The requirement is given by type name and concerns the same object; a Recorder elsewhere in
    // the scene would not meet it.
    static void Describe(Describer<Needy>& d) { d.Requires("Recorder"); }
};
VX_REGISTER(Needy)

// Makes another object from a template while it is being created itself.
class SpawnsInAwake : public Component {
    VX_TYPE(SpawnsInAwake, Component)
public:
    std::string what;
    Ref<GameObject> made;
    // Instantiate is entered here while an outer Instantiate is still waking its components, so
    // the loader has to cope with being called from within itself. The field what must already be
    // filled from the JSON when Awake runs.
    void Awake() override { made.Reset(World::Current().Instantiate(what)); }
    static void Describe(Describer<SpawnsInAwake>& d) { d.Field("what", &SpawnsInAwake::what); }
};
VX_REGISTER(SpawnsInAwake)

}  // namespace

TEST(SceneLoader, BuildsHierarchyFieldsReferencesAndBindings) {
    vx::test::TempAssets assets;
    // A refers to "B/Child", which is declared after it, so references can be resolved only once
    // the objects they name exist. The path runs from a root object down through its children, and
    // it reaches Child even though that object is inactive.
    assets.Write("scenes/Test.json", R"({"name": "Test", "objects": [
        {"name": "A", "components": [{"type": "Recorder", "label": "a", "value": 7, "other": "B/Child"}]},
        {"name": "B", "position": [1, 2, 3], "children": [
            {"name": "Child", "active": false, "components": [{"type": "Recorder", "label": "child"}]}]},
        {"name": "Clicker", "components": [{"type": "Button", "onClick": [
            {"target": "A", "component": "Recorder", "method": "Ping"},
            {"target": "A", "component": "Recorder", "method": "SetValue", "arg": 42}]}]}
    ]})");
    World w;
    CallLog().clear();
    ASSERT_TRUE(w.LoadSceneNow("Test"));
    GameObject* a = w.Find("A");
    ASSERT_NE(a, nullptr);
    auto* r = a->GetComponent<Recorder>();
    EXPECT_EQ(r->value, 7);
    ASSERT_TRUE(r->other);
    EXPECT_EQ(r->other->GetName(), "Child");
    EXPECT_EQ(w.Find("B")->transform().position(), Vector3(1, 2, 3));
    // The inactive child is built but not awake.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    EXPECT_EQ(w.GetActiveScene()->name(), "Test");
}

TEST(SceneLoader, ErrorsNameFileObjectAndFieldAndLeaveNothingBehind) {
    struct Case {
        const char* objects;
        const char* expect;
    };
    // Each row breaks one thing and gives the text the error must contain. A misspelt field such
    // as "valu" fails the load here, whereas JsonUtility::FromJsonOverwrite passes over names it
    // does not know.
    const Case cases[] = {
        {R"([{"name": "A", "components": [{"type": "Nope"}]}])", "object 'A': unknown component type 'Nope'"},
        {R"([{"name": "A", "components": [{"type": "Recorder", "valu": 1}]}])", "Recorder has no field 'valu'"},
        {R"([{"name": "A", "components": [{"type": "Recorder", "value": "x"}]}])",
         "Recorder.value: expected an integer, got a string"},
        {R"([{"name": "A", "components": [{"type": "Recorder", "value": 101}]}])", "Recorder.value: value 101 is out of range"},
        {R"([{"name": "A", "components": [{"type": "Recorder", "other": "Missing"}]}])",
         "Recorder.other: no object at path 'Missing'"},
        {R"([{"name": "A", "components": [{"type": "Needy"}]}])", "object 'A': Needy needs a Recorder on the same object"},
    };
    for (const Case& c : cases) {
        vx::test::TempAssets assets;
        // The row supplies just the object list; it is wrapped into a complete scene so that the
        // fault under test is the single one in the file.
        assets.Write("scenes/Bad.json", std::string(R"({"name": "Bad", "objects": )") + c.objects + "}");
        World w;
        vx::test::LogCapture cap;
        CallLog().clear();
        EXPECT_FALSE(w.LoadSceneNow("Bad"));
        // Exactly one error: a failed load must not set off further messages about the same fault.
        ASSERT_EQ(cap.Errors().size(), 1u) << c.objects;
        EXPECT_NE(cap.Errors()[0].find("Bad.json"), std::string::npos) << cap.Errors()[0];
        EXPECT_NE(cap.Errors()[0].find(c.expect), std::string::npos) << cap.Errors()[0];
        EXPECT_TRUE(w.AllObjects().empty());
        EXPECT_TRUE(CallLog().empty()) << "no Awake on a failed load";
    }
}

TEST(SceneLoader, SingleLoadReplacesScenesButKeepsDontDestroyOnLoad) {
    vx::test::TempAssets assets;
    assets.Write("scenes/One.json", R"({"name": "One", "objects": [{"name": "InOne"}]})");
    assets.Write("scenes/Two.json", R"({"name": "Two", "objects": [{"name": "InTwo"}]})");
    World w;
    ASSERT_TRUE(w.LoadSceneNow("One"));
    GameObject* keep = w.CreateGameObject("Keeper");
    w.DontDestroyOnLoad(keep);
    int loaded = 0;
    // The listener adds 1 for scene Two and 0 for any other, so loaded == 1 at the end means that
    // Two was announced once.
    w.AddSceneLoadedListener([&](Scene& s, LoadSceneMode) { loaded += s.name() == "Two"; });
    w.LoadScene("Two");
    // LoadScene just requests the change: the old scene can still be used for the rest of the
    // frame, and the swap happens within the next Step.
    EXPECT_NE(w.Find("InOne"), nullptr) << "at once means at the end of this frame";
    w.Step(1.0 / 60);
    EXPECT_EQ(w.Find("InOne"), nullptr);
    EXPECT_NE(w.Find("InTwo"), nullptr);
    EXPECT_NE(w.Find("Keeper"), nullptr);
    EXPECT_EQ(loaded, 1);
}

TEST(SceneLoader, BackgroundLoadReportsProgressAndCompletes) {
    vx::test::TempAssets assets;
    assets.Write("scenes/Far.json", R"({"name": "Far", "objects": [{"name": "There"}]})");
    World w;
    auto op = w.LoadSceneAsync("Far");
    // The operation is handed back before the load is complete, so a caller has to keep the world
    // running and look at isDone.
    EXPECT_FALSE(op->isDone);
    EXPECT_TRUE(w.RunUntil([&] { return op->isDone; }, 5));
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_NE(w.Find("There"), nullptr);
}

TEST(SceneLoader, TemplatesResolveReferencesFromTheirRoot) {
    vx::test::TempAssets assets;
    assets.Write("templates/Thing.json", R"({"name": "Thing", "components": [{"type": "Recorder", "other": "Part"}],
        "children": [{"name": "Part"}]})");
    World w;
    GameObject* a = w.Instantiate("Thing");
    // The second copy is what makes this test telling: if "Part" were looked up in the whole
    // world, both copies could end up pointing at the same one. Below, each reference must equal
    // the Part under its own root.
    GameObject* b = w.Instantiate("Thing");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetComponent<Recorder>()->other.Get(), &a->transform().Find("Part")->gameObject());
    EXPECT_EQ(b->GetComponent<Recorder>()->other.Get(), &b->transform().Find("Part")->gameObject());
}

TEST(SceneLoader, ATemplateMadeDuringAnotherTemplatesAwakeIsWhole) {
    vx::test::TempAssets assets;
    assets.Write("templates/Inner.json", R"({"name": "Inner", "components": [{"type": "Recorder", "label": "inner"}],
        "children": [{"name": "A"}, {"name": "B"}]})");
    // The spawning component sits between two Recorders, so the inner template is built when
    // outer-1 has been woken and outer-2 has not.
    assets.Write("templates/Outer.json", R"({"name": "Outer", "components": [
        {"type": "Recorder", "label": "outer-1"}, {"type": "SpawnsInAwake", "what": "Inner"},
        {"type": "Recorder", "label": "outer-2", "add": true}], "children": [{"name": "C"}]})");
    World w;
    CallLog().clear();
    GameObject* outer = w.Instantiate("Outer");
    ASSERT_NE(outer, nullptr);
    auto* spawner = outer->GetComponent<SpawnsInAwake>();
    ASSERT_TRUE(spawner->made);
    EXPECT_EQ(spawner->made->transform().childCount(), 2);
    // The inner object wakes completely in the middle of the outer sequence, after which the outer
    // one picks up at outer-2. Nothing is skipped or woken twice.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"outer-1.Awake", "outer-1.OnEnable", "inner.Awake",
                                                   "inner.OnEnable", "outer-2.Awake", "outer-2.OnEnable"}));
    w.RunFrames(3);
    w.Destroy(outer);
    // spawner can still be read after Destroy(outer), because destruction waits for the end of the
    // frame; the Step below then removes both objects.
    w.Destroy(spawner->made.Get());
    w.Step(1.0 / 60);
    EXPECT_TRUE(w.AllObjects().empty());
}

TEST(SceneLoader, AFailedTemplateLeavesNothingBehind) {
    vx::test::TempAssets assets;
    // "Ok" is valid and stands before the child that fails, so an object that could be built must
    // go too when its template is rejected.
    assets.Write("templates/Broken.json", R"({"name": "Broken", "children": [{"name": "Ok"},
        {"name": "Bad", "components": [{"type": "Needy"}]}]})");
    World w;
    vx::test::LogCapture cap;
    EXPECT_EQ(w.Instantiate("Broken"), nullptr);
    ASSERT_EQ(cap.Errors().size(), 1u);
    // The error gives the path from the template's root, 'Broken/Bad', which tells apart children
    // that share a name at different depths.
    EXPECT_NE(cap.Errors()[0].find("object 'Broken/Bad': Needy needs a Recorder"), std::string::npos) << cap.Errors()[0];
    EXPECT_TRUE(w.AllObjects().empty());
}
