/*
 * Chooses a JSON conversion for each C++ field type at compile time and gathers the results into
 * runtime type descriptions. Containers, references and records call further codecs for their
 * contents. Describer wraps a member pointer and its codec in type-erased functions, so that
 * ReadFields and WriteFields can work on an object through a void pointer. BuildType fills a
 * type's description on the first StaticType call: base type, factory, T::Describe, then the
 * registry. Readers throw LoadError on a mismatch, and the contexts supply what the JSON value
 * alone cannot.
 */
#pragma once
// Field codecs: how each field type is read from and written to JSON, and the Describer a
// type uses to declare its fields and bindable methods. See TypeInfo.h.

#include <cmath>
#include <concepts>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/TypeInfo.h"

namespace vx::engine {

class GameObject;
class Template;
class DataAsset;

// What a reader needs beyond the JSON value: references by path, assets and templates by name.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // The object at a path within the scene or template being loaded, or nullptr.
    virtual GameObject* FindObject(const std::string& path) = 0;
    virtual std::shared_ptr<DataAsset> LoadAsset(const std::string& name, const TypeInfo& type);
    virtual std::shared_ptr<const Template> LoadTemplate(const std::string& name);
};

// What a writer needs: the path by which an object is named in the output.
class SaveContext {
public:
    virtual ~SaveContext() = default;
    virtual std::string PathOf(const GameObject* object);
};

// A context with no objects: records and data assets, which hold no scene references.
LoadContext& NoObjectsLoadContext();
SaveContext& DefaultSaveContext();

const char* JsonTypeName(const Json& j);

template <class T>
struct Codec;  // specialised below; a type without one cannot be declared as a field

template <class T>
concept Described = requires { T::StaticType(); };
// Types derived from Object are left out because fields hold them through Ref or shared_ptr,
// written as a path or a name, whereas a record is written in place with its contents.
template <class T>
concept DescribedRecord = Described<T> && !std::is_base_of_v<Object, T>;

// Reads a record's declared fields from a JSON object; fields the object does not name keep
// their values. Throws LoadError naming the field.
void ReadFields(const TypeInfo& type, void* self, const Json& j, LoadContext& ctx);
Json WriteFields(const TypeInfo& type, const void* self, SaveContext& ctx);

template <>
struct Codec<bool> {
    static Json Write(const bool& v, SaveContext&) { return v; }
    static void Read(const Json& j, bool& v, LoadContext&) {
        if (!j.is_boolean()) throw LoadError(std::string("expected true or false, got ") + JsonTypeName(j));
        v = j.get<bool>();
    }
};

template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Codec<T> {
    static Json Write(const T& v, SaveContext&) { return v; }
    static void Read(const Json& j, T& v, LoadContext&) {
        // The unsigned test comes first because is_number_integer is also true for unsigned
        // values. Reading those as uint64_t keeps numbers above the int64_t maximum intact. For a
        // uint8_t field, 300 is compared with 255 and refused.
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                throw LoadError("integer " + j.dump() + " is out of range");
            v = static_cast<T>(u);
        } else if (j.is_number_integer()) {
            const auto s = j.get<std::int64_t>();
            // An unsigned T needs just the sign check, as its maximum might not fit in int64_t. A
            // signed T is checked at both ends: for int8_t, -129 is below -128 and throws.
            if constexpr (std::is_unsigned_v<T>) {
                if (s < 0) throw LoadError("integer " + j.dump() + " is out of range");
            } else {
                if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    s > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    throw LoadError("integer " + j.dump() + " is out of range");
            }
            v = static_cast<T>(s);
        } else {
            // A number with a fraction part ends here too, even 3.0, because JSON stores it as a
            // float; nothing is rounded.
            throw LoadError(std::string("expected an integer, got ") + JsonTypeName(j));
        }
    }
};

template <std::floating_point T>
struct Codec<T> {
    static Json Write(const T& v, SaveContext&) { return v; }
    static void Read(const Json& j, T& v, LoadContext&) {
        // Integers pass this test as well, so 1 and 1.0 read alike.
        if (!j.is_number()) throw LoadError(std::string("expected a number, got ") + JsonTypeName(j));
        const double d = j.get<double>();
        if (!std::isfinite(d)) throw LoadError("number is not finite");
        v = static_cast<T>(d);
    }
};

template <class T>
    requires std::is_enum_v<T>
struct Codec<T> {
    // Enums are stored by number, not by name, so renumbering the enumerators changes what
    // existing JSON means.
    static Json Write(const T& v, SaveContext&) { return static_cast<std::int64_t>(v); }
    static void Read(const Json& j, T& v, LoadContext& c) {
        std::underlying_type_t<T> raw{};
        // The codec of the underlying type does the range check: an enum based on uint8_t refuses
        // 256.
        Codec<std::underlying_type_t<T>>::Read(j, raw, c);
        v = static_cast<T>(raw);
    }
};

template <>
struct Codec<std::string> {
    static Json Write(const std::string& v, SaveContext&) { return v; }
    static void Read(const Json& j, std::string& v, LoadContext&) {
        if (!j.is_string()) throw LoadError(std::string("expected a string, got ") + JsonTypeName(j));
        v = j.get<std::string>();
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static Json Write(const std::vector<T>& v, SaveContext& c) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(Codec<T>::Write(e, c));
        return a;
    }
    static void Read(const Json& j, std::vector<T>& v, LoadContext& c) {
        if (!j.is_array()) throw LoadError(std::string("expected an array, got ") + JsonTypeName(j));
        // Elements are read into a new vector, so a failure part way leaves v as it was. Each
        // element starts value-initialised: a record that omits a key gets its default there, not
        // the value of the old element at that index.
        std::vector<T> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                Codec<T>::Read(j[i], out[i], c);
            } catch (const LoadError& e) {
                throw LoadError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        v = std::move(out);
    }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    static Json Write(const std::map<std::string, T>& v, SaveContext& c) {
        Json o = Json::object();
        for (const auto& [k, e] : v) o[k] = Codec<T>::Write(e, c);
        return o;
    }
    static void Read(const Json& j, std::map<std::string, T>& v, LoadContext& c) {
        if (!j.is_object()) throw LoadError(std::string("expected an object, got ") + JsonTypeName(j));
        std::map<std::string, T> out;
        // The map is replaced, not merged: keys absent from the JSON are gone afterwards. As with
        // vectors, v changes only once all entries have been read.
        for (auto it = j.begin(); it != j.end(); ++it) Codec<T>::Read(it.value(), out[it.key()], c);
        v = std::move(out);
    }
};

// Fixed-size float arrays: vectors, colours.
void ReadFloats(const Json& j, float* out, std::size_t n, const char* what);

template <>
struct Codec<Vector2> {
    static Json Write(const Vector2& v, SaveContext&) { return Json::array({v.x, v.y}); }
    static void Read(const Json& j, Vector2& v, LoadContext&) { ReadFloats(j, &v.x, 2, "[x, y]"); }
};
template <>
struct Codec<Vector3> {
    static Json Write(const Vector3& v, SaveContext&) { return Json::array({v.x, v.y, v.z}); }
    static void Read(const Json& j, Vector3& v, LoadContext&) { ReadFloats(j, &v.x, 3, "[x, y, z]"); }
};
template <>
struct Codec<Color> {
    static Json Write(const Color& v, SaveContext&) { return Json::array({v.r, v.g, v.b, v.a}); }
    static void Read(const Json& j, Color& v, LoadContext&);
};
// A rotation is written as Euler degrees [x, y, z]; [x, y, z, w] is read as a quaternion.
template <>
struct Codec<Quaternion> {
    static Json Write(const Quaternion& q, SaveContext&);
    static void Read(const Json& j, Quaternion& q, LoadContext&);
};

// References to scene objects and components: a path string ("Canvas/Panel/Play"), or null.
GameObject* ResolveObjectRef(const Json& j, LoadContext& c);
Component* FindComponentOn(GameObject* go, const TypeInfo& type);
std::string PathForWrite(const Object* target, SaveContext& c);

template <class T>
struct Codec<Ref<T>> {
    static Json Write(const Ref<T>& r, SaveContext& c) {
        // An empty reference is written as null, which Read turns back into an empty reference.
        if (!r) return nullptr;
        return PathForWrite(r.Get(), c);
    }
    static void Read(const Json& j, Ref<T>& r, LoadContext& c) {
        GameObject* go = ResolveObjectRef(j, c);
        // No object here means the JSON was null, since ResolveObjectRef throws for a path it
        // cannot resolve. The old target is cleared explicitly, unlike a missing key, which leaves
        // the field alone.
        if (!go) {
            r.Reset();
            return;
        }
        if constexpr (std::is_same_v<T, GameObject>) {
            r.Reset(go);
        } else {
            // The path names just the owner, so T decides which of its components is meant. The
            // lookup goes through a plain function because GameObject is only forward-declared
            // above.
            Component* comp = FindComponentOn(go, T::StaticType());
            if (!comp) throw LoadError("object '" + j.get<std::string>() + "' has no " + T::StaticType().name);
            // The downcast relies on FindComponentOn having matched the component against T's type
            // description.
            r.Reset(static_cast<T*>(comp));
        }
    }
};

// Data assets by name: {"asset": "Tips"}; templates by name: {"template": "LoadingCanvas"}.
std::string AssetNameOf(const Object* asset);
std::string AssetRefName(const Json& j, const char* key);

template <class T>
struct Codec<std::shared_ptr<T>> {
    static Json Write(const std::shared_ptr<T>& p, SaveContext&) {
        if (!p) return nullptr;
        // Constness is stripped before the comparison because templates are held as
        // shared_ptr<const Template>. The choice of key must match the one in Read, or written
        // references could not be loaded again.
        if constexpr (std::is_same_v<std::remove_const_t<T>, Template>) {
            return Json{{"template", p->GetName()}};
        } else {
            return Json{{"asset", AssetNameOf(p.get())}};
        }
    }
    static void Read(const Json& j, std::shared_ptr<T>& p, LoadContext& c) {
        if (j.is_null()) {
            p.reset();
            return;
        }
        if constexpr (std::is_same_v<std::remove_const_t<T>, Template>) {
            p = c.LoadTemplate(AssetRefName(j, "template"));
        } else {
            auto a = c.LoadAsset(AssetRefName(j, "asset"), T::StaticType());
            // The cast is unchecked: it relies on LoadAsset returning an asset of the type passed
            // to it, a rule that overrides of LoadAsset must keep too.
            p = std::static_pointer_cast<T>(a);
        }
    }
};

// Nested records (plain structs that declare their fields).
template <DescribedRecord T>
struct Codec<T> {
    static Json Write(const T& v, SaveContext& c) { return WriteFields(T::StaticType(), &v, c); }
    static void Read(const Json& j, T& v, LoadContext& c) {
        if (!j.is_object()) throw LoadError(std::string("expected an object, got ") + JsonTypeName(j));
        // v is updated in place, so keys that are left out keep their values. Describer passes in
        // a copy of the current member, which makes {"x": 1} change x alone and still leaves the
        // member untouched if x is bad.
        ReadFields(T::StaticType(), &v, j, c);
    }
};

// Lets Field reject an unsupported member type with a readable message, and lets ArgParser leave
// out the parser for an argument type without a codec.
template <class T>
concept HasCodec = requires(const Json& j, T& v, LoadContext& lc, SaveContext& sc) {
    Codec<T>::Read(j, v, lc);
    Codec<T>::Write(v, sc);
};

// Declares a type's fields and methods into its TypeInfo. `self` pointers handed to the
// accessors are Object* for Object types and T* for records.
template <class T>
class Describer {
public:
    explicit Describer(TypeInfo& info) : info_(info) {}

    // Adds options to the field just declared. It refers to the entry inside the type's field
    // list, so chain the calls directly on Field: a later push_back may move that entry.
    class FieldBuilder {
    public:
        explicit FieldBuilder(FieldInfo& f) : f_(f) {}
        // Both limits are inclusive. With Range(0, 31), the value 31 is accepted and 32 throws.
        // Limits are enforced when JSON is read, not when code assigns the member.
        FieldBuilder& Range(double lo, double hi) { f_.min = lo; f_.max = hi; return *this; }
        FieldBuilder& Min(double lo) { f_.min = lo; return *this; }
        // ReadFields and WriteFields skip the field from then on, though it stays in the type's
        // field list.
        FieldBuilder& InspectOnly() { f_.serialized = false; return *this; }
    private:
        FieldInfo& f_;
    };

    // Stores two accessors that hide the member's type. Both capture the member pointer by value;
    // read also keeps a reference to info_, so the TypeInfo must live as long as its fields are
    // used.
    template <class M>
    FieldBuilder Field(std::string name, M T::*member) {
        static_assert(HasCodec<M>, "no JSON codec for this field type");
        FieldInfo f;
        f.name = std::move(name);
        f.write = [member](const void* self, SaveContext& c) { return Codec<M>::Write(Self(self)->*member, c); };
        f.read = [member, fname = f.name, &info = info_](void* self, const Json& j, LoadContext& c) {
            (void)info;  // used only for numeric fields
            // Works on a copy that is stored back only after parsing and the range check, so a
            // LoadError leaves the member unchanged. Starting from the current value is what lets
            // a nested record keep keys the JSON omits.
            M value = Self(self)->*member;
            Codec<M>::Read(j, value, c);
            if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
                // The limits are looked up at read time, since Range and Min run after this lambda
                // has been created and change the entry in the list, not the local f.
                const FieldInfo* fi = info.FindField(fname);
                if (fi && ((fi->min && static_cast<double>(value) < *fi->min) ||
                           (fi->max && static_cast<double>(value) > *fi->max)))
                    throw LoadError("value " + j.dump() + " is out of range");
            }
            Self(self)->*member = std::move(value);
        };
        info_.fields.push_back(std::move(f));
        return FieldBuilder(info_.fields.back());
    }

    // Registers a method that can be called by name with type-erased arguments. Parameter types
    // are recorded decayed, so const std::string& is listed as std::string, and arguments must be
    // supplied in that form.
    template <class R, class... P>
    void Method(std::string name, R (T::*fn)(P...)) {
        MethodInfo m;
        m.name = std::move(name);
        m.params = {std::type_index(typeid(std::decay_t<P>))...};
        // Only a method with exactly one parameter gets a JSON parser for its argument; if that
        // type has no codec, the parser is an empty function.
        if constexpr (sizeof...(P) == 1) m.parseArg = ArgParser<std::decay_t<P>...>();
        m.invoke = [fn](void* self, std::span<const std::any> args) {
            Call(fn, Self(self), args, std::index_sequence_for<P...>{});
        };
        info_.methods.push_back(std::move(m));
    }

    void Requires(std::string typeName) { info_.requires_.push_back(std::move(typeName)); }

private:
    template <class A>
    static std::function<std::any(const Json&, LoadContext&)> ArgParser() {
        if constexpr (HasCodec<A>) {
            return [](const Json& j, LoadContext& c) -> std::any {
                A value{};
                Codec<A>::Read(j, value, c);
                return value;
            };
        } else {
            return {};
        }
    }
    static T* Self(void* p) {
        // For Object types the void pointer must have been made from an Object*. Going back
        // through Object* lets the compiler adjust the address where the Object part does not sit
        // at the start of T.
        if constexpr (std::is_base_of_v<Object, T>) return static_cast<T*>(static_cast<Object*>(p));
        else return static_cast<T*>(p);
    }
    static const T* Self(const void* p) {
        if constexpr (std::is_base_of_v<Object, T>) return static_cast<const T*>(static_cast<const Object*>(p));
        else return static_cast<const T*>(p);
    }
    template <class R, class... P, std::size_t... I>
    static void Call(R (T::*fn)(P...), T* self, std::span<const std::any> args, std::index_sequence<I...>) {
        // A wrong number of arguments makes the call do nothing. A wrong type throws
        // std::bad_any_cast, because any_cast converts nothing: an int does not serve for a float
        // parameter. The method's return value is dropped.
        if (args.size() != sizeof...(P)) return;
        (self->*fn)(std::any_cast<const std::decay_t<P>&>(args[I])...);
    }
    TypeInfo& info_;
};

namespace detail {
template <class T>
TypeInfo* BuildType(const char* name) {
    // Runs once per type, inside the initialiser of the static variable in T::StaticType.
    // T::Describe must therefore not call T::StaticType itself, as that would re-enter the
    // unfinished initialisation. Accessors may do so, since they run later.
    auto* info = new TypeInfo();  // lives for the process, like the type itself
    info->name = name;
    info->cpp = typeid(T);
    if constexpr (requires { typename T::Super; }) {
        // Asking for the base description builds it first if needed, whatever order the source
        // files are initialised in. A Super of void ends the chain.
        if constexpr (!std::is_same_v<typename T::Super, void>) info->base = &T::Super::StaticType();
    }
    // Records, abstract classes and types without a default constructor get no factory.
    // AddComponentUninitialized tests for this before it creates a component.
    if constexpr (std::is_base_of_v<Object, T> && std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        info->create = []() -> Object* { return new T(); };
    }
    if constexpr (requires(Describer<T>& d) { T::Describe(d); }) {
        Describer<T> d(*info);
        T::Describe(d);
    }
    // Registered last, so the description is already filled in when it enters the registry.
    TypeRegistry::Add(info);
    return info;
}
}  // namespace detail

}  // namespace vx::engine

// In the class body. `Base` is the declared base type, or void for a root record.
#define VX_TYPE(T, Base)                                              \
public:                                                               \
    using Super = Base;                                               \
    static const ::vx::engine::TypeInfo& StaticType();                \
    const ::vx::engine::TypeInfo& GetType() const override { return StaticType(); } \
private:

// In a record (a plain struct that is not an Object).
#define VX_RECORD(T)                                                  \
public:                                                               \
    using Super = void;                                               \
    static const ::vx::engine::TypeInfo& StaticType();                \
private:

// In the source file, at namespace scope of T.
#define VX_REGISTER(T)                                                               \
    const ::vx::engine::TypeInfo& T::StaticType() {                                  \
        static const ::vx::engine::TypeInfo* info = ::vx::engine::detail::BuildType<T>(#T); \
        return *info;                                                                \
    }                                                                                \
    [[maybe_unused]] static const bool vx_registered_##T = (T::StaticType(), true);
