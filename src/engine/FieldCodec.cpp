/*
 * Moves declared fields between C++ objects and JSON. ReadFields and WriteFields walk a type's
 * field list and leave each conversion to the accessor stored with the field; the codecs behind
 * those accessors come back here for float arrays, colours, rotations and references. A load or
 * save context is passed along to turn names into objects and objects into names. Bad input is
 * reported by throwing LoadError, to which each enclosing field adds its name on the way out.
 */
#include "engine/FieldCodec.h"

#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/Scene.h"

namespace vx::engine {

const char* JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "an unsupported value";
    }
}

std::shared_ptr<DataAsset> LoadContext::LoadAsset(const std::string& name, const TypeInfo& type) {
    auto a = Resources::LoadAsset(name, type);
    if (!a) throw LoadError("no data asset '" + name + "' of type " + type.name);
    return a;
}

std::shared_ptr<const Template> LoadContext::LoadTemplate(const std::string& name) {
    auto t = Resources::LoadTemplate(name);
    if (!t) throw LoadError("no template '" + name + "'");
    return t;
}

// Climbs from the object to its root and puts each parent's name in front: Play, then Panel/Play,
// then Canvas/Panel/Play.
std::string SaveContext::PathOf(const GameObject* go) {
    std::string path = go->GetName();
    for (const Transform* t = go->transform().parent(); t; t = t->parent())
        path = t->gameObject().GetName() + "/" + path;
    return path;
}

namespace {
class NoObjects : public LoadContext {
public:
    GameObject* FindObject(const std::string&) override { return nullptr; }
};
}  // namespace

LoadContext& NoObjectsLoadContext() {
    static NoObjects c;
    return c;
}

SaveContext& DefaultSaveContext() {
    static SaveContext c;
    return c;
}

void ReadFields(const TypeInfo& type, void* self, const Json& j, LoadContext& ctx) {
    // Keys that match no serialized field are ignored. If one read throws, the fields before it
    // have already been stored in self.
    for (const FieldInfo* f : type.AllFields()) {
        if (!f->serialized) continue;
        auto it = j.find(f->name);
        if (it == j.end()) continue;
        try {
            f->read(self, *it, ctx);
        } catch (const LoadError& e) {
            // Nested errors form a trail from the outside in, such as field 'items': [2]: expected
            // a string, got null.
            throw LoadError("field '" + f->name + "': " + e.what());
        }
    }
}

Json WriteFields(const TypeInfo& type, const void* self, SaveContext& ctx) {
    Json o = Json::object();
    for (const FieldInfo* f : type.AllFields())
        if (f->serialized) o[f->name] = f->write(self, ctx);
    return o;
}

// out must point to n consecutive floats: callers pass the address of a first component and count
// on the others following it in memory.
void ReadFloats(const Json& j, float* out, std::size_t n, const char* what) {
    if (!j.is_array() || j.size() != n) throw LoadError(std::string("expected ") + what);
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) throw LoadError(std::string("expected ") + what);
        out[i] = j[i].get<float>();
    }
}

void Codec<Color>::Read(const Json& j, Color& v, LoadContext&) {
    if (j.is_array() && j.size() == 3) {
        ReadFloats(j, &v.r, 3, "[r, g, b] or [r, g, b, a]");
        // Three numbers mean an opaque colour, so alpha is set here and does not keep the value v
        // had before.
        v.a = 1;
        return;
    }
    ReadFloats(j, &v.r, 4, "[r, g, b] or [r, g, b, a]");
}

Json Codec<Quaternion>::Write(const Quaternion& q, SaveContext&) {
    const Vector3 e = math::EulerAngles(q);
    return Json::array({e.x, e.y, e.z});
}

void Codec<Quaternion>::Read(const Json& j, Quaternion& q, LoadContext&) {
    if (j.is_array() && j.size() == 4) {
        float v[4];
        ReadFloats(j, v, 4, "[x, y, z, w]");
        // The constructor takes w first while the array holds it last: [0, 0, 0, 1] becomes
        // Quaternion(1, 0, 0, 0), the identity.
        q = glm::normalize(Quaternion(v[3], v[0], v[1], v[2]));
        return;
    }
    Vector3 e;
    ReadFloats(j, &e.x, 3, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
    q = math::Euler(e);
}

GameObject* ResolveObjectRef(const Json& j, LoadContext& c) {
    // Null is a valid empty reference and the one way to get nullptr back; an unknown path throws.
    if (j.is_null()) return nullptr;
    if (!j.is_string()) throw LoadError(std::string("expected an object path or null, got ") + JsonTypeName(j));
    const auto path = j.get<std::string>();
    GameObject* go = c.FindObject(path);
    if (!go) throw LoadError("no object at path '" + path + "'");
    return go;
}

Component* FindComponentOn(GameObject* go, const TypeInfo& type) { return go->GetComponent(type); }

std::string PathForWrite(const Object* target, SaveContext& c) {
    if (auto* go = dynamic_cast<const GameObject*>(target)) return c.PathOf(go);
    // A component is named by its owner's path alone; on reading, the type of the field picks the
    // component on that object.
    if (auto* comp = dynamic_cast<const Component*>(target)) return c.PathOf(&comp->gameObject());
    return target->GetName();
}

std::string AssetNameOf(const Object* asset) { return asset->GetName(); }

std::string AssetRefName(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string())
        throw LoadError(std::string("expected {\"") + key + "\": \"name\"} or null");
    return j[key].get<std::string>();
}

}  // namespace vx::engine
