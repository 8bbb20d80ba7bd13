/*
 * Turns scene and template JSON into live objects in two passes, followed by activation. The first
 * pass creates objects and components and applies names, layers and transforms; the second reads
 * component fields, when every object a reference may name exists. A template used inside another
 * document gets its own Builder and finishes both passes before the outer document's "set" values
 * are read. A LoadError ends the build: BuildScene and BuildTemplate catch it, destroy what was
 * made and hand back the message.
 */
#include "engine/SceneLoader.h"

#include <functional>

#include "engine/Layers.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/World.h"

namespace vx::engine {

namespace {

// One object built in pass 1, with the JSON its components are filled from in pass 2.
struct Pending {
    GameObject* go;
    // The JSON pointers refer into the document being built, so it must stay alive and unchanged
    // until FillFields is done.
    std::vector<std::pair<Component*, const Json*>> components;
    std::string where;  // "Canvas/Panel" for messages
    const Json* setOverrides = nullptr;
    GameObject* templateRoot = nullptr;  // for objects copied from a template instance
};

// Serves a single document. It passes itself to the field readers as their LoadContext, so object
// paths are looked up through FindObject.
class Builder : public LoadContext {
public:
    Builder(World& w, std::string file) : world_(w), file_(std::move(file)) {}

    // Roots searched by FindObject; templates resolve from their root instead.
    std::vector<GameObject*> roots;
    // Null for a scene. BuildTemplate sets it between the two passes, which switches FindObject to
    // searching below that root.
    GameObject* templateRoot = nullptr;
    std::vector<Pending> pending;
    std::vector<Ref<GameObject>> made;  // every object built, to roll back on an error

    // In a template, paths start below the root, and "" or "." means the root itself. In a scene
    // the first part names a root: "Canvas/Panel/Title" looks for "Panel/Title" under "Canvas". If
    // several roots share that name, each is tried until one contains the rest; a bare name
    // returns the first match.
    GameObject* FindObject(const std::string& path) override {
        if (templateRoot) {
            if (path.empty() || path == ".") return templateRoot;
            Transform* t = templateRoot->transform().Find(path);
            return t ? &t->gameObject() : nullptr;
        }
        const auto slash = path.find('/');
        const std::string first = path.substr(0, slash);
        for (GameObject* r : roots) {
            if (r->GetName() != first) continue;
            if (slash == std::string::npos) return r;
            if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->gameObject();
        }
        return nullptr;
    }

    GameObject* BuildObject(const Json& j, Transform* parent, Scene* scene, const std::string& parentPath) {
        if (!j.is_object()) throw LoadError(file_ + ": an object entry is not a JSON object");
        if (j.contains("template")) return BuildTemplateInstance(j, parent, scene, parentPath);
        const std::string name = j.value("name", std::string("GameObject"));
        const std::string where = parentPath.empty() ? name : parentPath + "/" + name;
        // Only a root is given the scene here; a child is created without one and then attached to
        // its parent.
        GameObject* go = world_.CreateGameObject(name, parent ? nullptr : scene);
        // Recorded right after creation, so an error in any later step can still roll this object
        // back.
        made.emplace_back(go);
        if (parent) go->transform().SetParent(parent, false);
        ApplyObjectFields(*go, j, where);
        Pending p{go, {}, where};
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) throw LoadError(Where(where) + ": 'components' must be an array");
            for (const Json& cj : *it) {
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                    throw LoadError(Where(where) + ": a component needs a \"type\"");
                const std::string tn = cj["type"].get<std::string>();
                const TypeInfo* type = TypeRegistry::Find(tn);
                if (!type || !type->IsA(Component::StaticType()))
                    throw LoadError(Where(where) + ": unknown component type '" + tn + "'");
                Component* c = nullptr;
                if (type == &Transform::StaticType()) c = &go->transform();
                else if (!(c = go->GetComponent(*type)) || cj.value("add", false))
                    c = go->AddComponentUninitialized(*type, false);
                if (!c) throw LoadError(Where(where) + ": cannot add component '" + tn + "'");
                if (auto e = cj.find("enabled"); e != cj.end()) {
                    if (!e->is_boolean()) throw LoadError(Where(where) + ": " + tn + ".enabled must be true or false");
                    c->SetEnabledFlag(e->get<bool>());
                }
                p.components.push_back({c, &cj});
            }
        }
        // Runs after all entries are added, so their order in the JSON does not matter. Walking
        // the base types makes a requirement declared on a base class hold for derived ones too.
        for (auto& [c, _] : p.components) {
            for (const TypeInfo* t = &c->GetType(); t; t = t->base)
                for (const auto& req : t->requires_) {
                    const TypeInfo* rt = TypeRegistry::Find(req);
                    if (!rt || !go->GetComponent(*rt))
                        throw LoadError(Where(where) + ": " + c->GetType().name + " needs a " + req + " on the same object");
                }
        }
        pending.push_back(p);
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) throw LoadError(Where(where) + ": 'children' must be an array");
            // Children still receive the scene, because a template instance among them uses it to
            // decide when to activate.
            for (const Json& cj : *it) BuildObject(cj, &go->transform(), scene, where);
        }
        return go;
    }

    GameObject* BuildTemplateInstance(const Json& j, Transform* parent, Scene* scene, const std::string& parentPath) {
        const std::string tname = j["template"].is_string() ? j["template"].get<std::string>() : "";
        auto tpl = Resources::LoadTemplate(tname);
        if (!tpl) throw LoadError(file_ + ": " + parentPath + ": no template '" + tname + "'");
        // The template's own references resolve inside it: build it with its own context.
        std::string err;
        // Returns with the template's own fields already filled. Position and rotation are left
        // null because ApplyObjectFields sets them below from the instance's entry.
        GameObject* go = SceneLoader::BuildTemplate(world_, *tpl, scene, parent, nullptr, nullptr, err);
        // The nested build has already rolled back its own objects, so only those of the outer
        // document remain to be destroyed.
        if (!go) throw LoadError(err);
        made.emplace_back(go);
        templateCopies_.push_back(go);
        const std::string where = (parentPath.empty() ? "" : parentPath + "/") + j.value("name", go->GetName());
        // Keys given on the instance replace the template's values; omitted ones keep them.
        ApplyObjectFields(*go, j, where);
        // Maps component type names to field values. They are queued for this builder's second
        // pass, so they overwrite what the template filled in, and their references resolve in the
        // outer document. Only components on the instance's root object can be addressed.
        if (auto s = j.find("set"); s != j.end()) {
            if (!s->is_object()) throw LoadError(Where(where) + ": 'set' must be an object");
            Pending p{go, {}, where};
            for (auto it = s->begin(); it != s->end(); ++it) {
                const TypeInfo* type = TypeRegistry::Find(it.key());
                Component* c = type ? go->GetComponent(*type) : nullptr;
                if (!c) throw LoadError(Where(where) + ": template has no component '" + it.key() + "' to set");
                p.components.push_back({c, &it.value()});
            }
            pending.push_back(p);
        }
        return go;
    }

    void ApplyObjectFields(GameObject& go, const Json& j, const std::string& where) {
        static const char* known[] = {"name", "active", "layer", "tag", "position", "rotation", "scale",
                                      "components", "children", "template", "set"};
        // Rejects unknown keys before changing anything, so a typo such as "positon" fails the
        // load instead of being ignored.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) throw LoadError(Where(where) + ": unknown key '" + it.key() + "'");
        }
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) throw LoadError(Where(where) + ": 'name' must be a string");
            go.SetName(it->get<std::string>());
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) throw LoadError(Where(where) + ": 'active' must be true or false");
            go.SetActiveFlag(it->get<bool>());
        }
        if (auto it = j.find("layer"); it != j.end()) {
            // A value that is neither a string nor an integer stays at -1 and fails the range
            // check, as does 32; valid layers are 0 to 31.
            int layer = -1;
            if (it->is_string()) layer = Layers::NameToLayer(it->get<std::string>());
            else if (it->is_number_integer()) layer = it->get<int>();
            if (layer < 0 || layer > 31) throw LoadError(Where(where) + ": unknown layer " + it->dump());
            go.layer = layer;
        }
        if (auto it = j.find("tag"); it != j.end() && it->is_string()) go.tag = it->get<std::string>();
        try {
            if (auto it = j.find("position"); it != j.end())
                Codec<Vector3>::Read(*it, go.transform().localPosition, *this);
            if (auto it = j.find("rotation"); it != j.end())
                Codec<Quaternion>::Read(*it, go.transform().localRotation, *this);
            if (auto it = j.find("scale"); it != j.end()) Codec<Vector3>::Read(*it, go.transform().localScale, *this);
        } catch (const LoadError& e) {
            throw LoadError(Where(where) + ": " + e.what());
        }
    }

    // Pass 2: all objects exist, so references resolve.
    void FillFields() {
        for (auto& p : pending) {
            for (auto& [c, cj] : p.components) {
                const TypeInfo& type = c->GetType();
                for (auto it = cj->begin(); it != cj->end(); ++it) {
                    // BuildObject has already dealt with these three keys.
                    if (it.key() == "type" || it.key() == "enabled" || it.key() == "add") continue;
                    const FieldInfo* f = type.FindField(it.key());
                    // A field that exists but is not marked serialized is refused just like an
                    // unknown one.
                    if (!f || !f->serialized)
                        throw LoadError(Where(p.where) + ": " + type.name + " has no field '" + it.key() + "'");
                    try {
                        f->read(static_cast<Object*>(c), it.value(), *this);
                    } catch (const LoadError& e) {
                        // Adds the file, object path, component and field to the reader's message,
                        // so the faulty entry can be found from the text alone.
                        throw LoadError(Where(p.where) + ": " + type.name + "." + it.key() + ": " + e.what());
                    }
                }
            }
        }
    }

    std::string Where(const std::string& object) const { return file_ + ": object '" + object + "'"; }

    // Works because parents come before their children in the list and a Ref reads empty once its
    // target is destroyed: after a parent takes its children along, their entries are skipped.
    void Rollback() {
        // Children go with their parents; each object is destroyed once.
        for (auto& r : made)
            if (GameObject* go = r.Get()) world_.DestroyImmediate(go);
        made.clear();
    }

private:
    World& world_;
    std::string file_;
    std::vector<GameObject*> templateCopies_;
};

// Activates parents before children: A with children B and D, where B holds C, gives A, B, C, D.
// The order is collected up front because activation can run component code that changes the
// hierarchy; objects added meanwhile are not visited by this walk.
void ActivateTree(World& w, GameObject* root) {
    std::vector<GameObject*> order;
    std::function<void(GameObject*)> walk = [&](GameObject* go) {
        order.push_back(go);
        for (Transform* c : go->transform().children()) walk(&c->gameObject());
    };
    walk(root);
    for (GameObject* go : order) {
        if (!go->IsAlive() || !go->activeInHierarchy()) continue;
        // Iterates over a copy, since activating a component may add others to the same object.
        std::vector<Component*> comps;
        for (auto& c : go->Components()) comps.push_back(c.get());
        // Checked again for each component, because an earlier one may have destroyed it or
        // deactivated the object.
        for (Component* c : comps)
            if (c->IsAlive() && go->activeInHierarchy()) w.ActivateComponent(c);
    }
}

}  // namespace

// Tests the outermost structure only and reports by throwing; the entries inside are checked as
// they are built. Resources also calls it before caching a template.
void SceneLoader::CheckShape(const Json& doc, bool isScene) {
    if (!doc.is_object()) throw LoadError("the document is not a JSON object");
    if (isScene && (!doc.contains("objects") || !doc["objects"].is_array()))
        throw LoadError("a scene needs an \"objects\" array");
}

bool SceneLoader::BuildScene(World& world, Scene& scene, const Json& doc, const std::string& file,
                             std::string& error) {
    Builder b(world, file);
    std::vector<GameObject*> roots;
    try {
        CheckShape(doc, true);
        for (const Json& oj : doc["objects"]) {
            GameObject* go = b.BuildObject(oj, nullptr, &scene, "");
            roots.push_back(go);
            b.roots.push_back(go);
        }
        // Waits until every root is in the list, so the first object can refer to the last.
        b.FillFields();
    } catch (const LoadError& e) {
        error = e.what();
        b.Rollback();
        return false;
    }
    // Loaded before Awake: components looking for objects of their own scene find them.
    scene.loaded_ = true;
    // Starts once all fields in the scene are filled, so a component that wakes early can already
    // read the loaded values of later objects.
    for (GameObject* go : roots) ActivateTree(world, go);
    return true;
}

// A null scene means the active one, and a null position or rotation keeps the template's own
// value. On failure it returns nullptr with the reason in error, and nothing built stays in the
// world.
GameObject* SceneLoader::BuildTemplate(World& world, const Template& tpl, Scene* scene, Transform* parent,
                                       const Vector3* position, const Quaternion* rotation, std::string& error) {
    Builder b(world, tpl.File());
    GameObject* root = nullptr;
    try {
        CheckShape(tpl.Root(), false);
        root = b.BuildObject(tpl.Root(), parent, scene ? scene : world.GetActiveScene(), "");
        b.templateRoot = root;
        if (position) root->transform().SetPosition(*position);
        if (rotation) root->transform().SetRotation(*rotation);
        b.FillFields();
    } catch (const LoadError& e) {
        error = std::string("template '") + tpl.GetName() + "': " + e.what();
        b.Rollback();
        return nullptr;
    }
    // Template instances inside scenes are activated with their scene.
    if (!scene || scene->isLoaded()) ActivateTree(world, root);
    return root;
}

}  // namespace vx::engine
