/*
 * Turns the live world into one JSON tree and can save it to disk. Snapshot goes through the
 * loaded scenes and then the DontDestroyScene one, and ObjectJson recurses from each root object
 * down its transforms. One SaveContext is shared by the whole run, for component fields as well as
 * widget paths. WriteFile dumps that tree and logs a failed write.
 */
#include "engine/Inspector.h"

#include "engine/Files.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "engine/ui/Text.h"

namespace vx::engine {

namespace {
Json ObjectJson(const GameObject& go, SaveContext& ctx) {
    Json o = Json::object();
    o["name"] = go.GetName();
    o["active"] = go.activeSelf();
    o["activeInHierarchy"] = go.activeInHierarchy();
    o["layer"] = go.layer;
    const Vector3 p = go.transform().position();
    o["position"] = Json::array({p.x, p.y, p.z});
    o["heading"] = go.transform().eulerAngles().y;  // degrees about Y
    Json comps = Json::array();
    for (const auto& c : go.Components()) {
        // Position and heading above already stand for the transform, so it is left out of the
        // list.
        if (&*c == &go.transform()) continue;
        Json cj = Json::object();
        cj["type"] = c->GetType().name;
        cj["enabled"] = c->IsEnabled();
        for (const FieldInfo* f : c->GetType().AllFields()) {
            // A field whose write throws gets its error text in angle brackets as its value, so
            // one bad field does not cost the rest of the snapshot.
            try {
                cj[f->name] = f->write(static_cast<const Object*>(c.get()), ctx);
            } catch (const std::exception& e) {
                cj[f->name] = std::string("<") + e.what() + ">";
            }
        }
        comps.push_back(std::move(cj));
    }
    o["components"] = std::move(comps);
    Json children = Json::array();
    for (Transform* t : go.transform().children()) children.push_back(ObjectJson(t->gameObject(), ctx));
    // A leaf object has no "children" key at all, so readers must not count on it.
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}
}  // namespace

namespace Inspector {
Json Snapshot(World& world) {
    SaveContext ctx;
    Json j = Json::object();
    j["frame"] = world.frameCount;
    j["time"] = world.time;
    j["activeScene"] = world.GetActiveScene() ? world.GetActiveScene()->name() : "";
    Json scenes = Json::array();
    auto addScene = [&](Scene& s) {
        Json sj = Json::object();
        sj["name"] = s.name();
        Json objs = Json::array();
        for (GameObject* r : s.GetRootGameObjects()) objs.push_back(ObjectJson(*r, ctx));
        sj["objects"] = std::move(objs);
        scenes.push_back(std::move(sj));
    };
    for (Scene* s : world.LoadedScenes()) addScene(*s);
    // Added after the loop, so it is the last entry of "scenes".
    addScene(world.DontDestroyScene());
    j["scenes"] = std::move(scenes);
    Json texts = Json::array();
    for (Text* t : world.FindObjectsOfType<Text>()) {
        texts.push_back({{"path", ctx.PathOf(&t->gameObject())}, {"text", t->text}});
    }
    j["texts"] = std::move(texts);
    return j;
}

bool WriteFile(World& world, const std::string& path) {
    std::string error;
    if (!Files::WriteAtomic(path, Snapshot(world).dump(2) + "\n", &error)) {
        Debug::LogError("cannot write the inspection snapshot: " + error);
        return false;
    }
    return true;
}
}  // namespace Inspector

}  // namespace vx::engine
