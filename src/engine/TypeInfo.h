#pragma once
// TypeInfo: the one declaration of a component's, data asset's or record's fields and bindable
// methods. That declaration loads the type from scene/template JSON, serves JsonUtility and
// feeds --inspect. A type declares itself with VX_TYPE in its class body, a static
// `Describe(Describer<T>&)` listing its fields and methods in order, and VX_REGISTER(T) in
// its source file.
//
//   class Text : public Component {
//       VX_TYPE(Text, Component)
//   public:
//       std::string text;
//       static void Describe(Describer<Text>& d) { d.Field("text", &Text::text); }
//   };

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

namespace vx::engine {

using Json = nlohmann::ordered_json;

class Object;
class Component;
class LoadContext;
class SaveContext;

// A field or reference that cannot be loaded. The loader adds the file and object names.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FieldInfo {
    std::string name;
    std::function<Json(const void* self, SaveContext& ctx)> write;
    // Throws LoadError with a reason when the value has the wrong type or is out of range.
    std::function<void(void* self, const Json& value, LoadContext& ctx)> read;
    std::optional<double> min, max;  // numeric bounds checked on load, inclusive
    bool serialized = true;          // false: shown by --inspect only, never loaded or saved
};

struct MethodInfo {
    std::string name;
    std::vector<std::type_index> params;
    // Builds the argument of a one-parameter method from a fixed JSON value in a binding.
    std::function<std::any(const Json& value, LoadContext& ctx)> parseArg;
    std::function<void(void* self, std::span<const std::any> args)> invoke;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;    // own fields, in declaration order
    std::vector<MethodInfo> methods;  // own bindable methods
    std::vector<std::string> requires_;  // companion component type names, added first
    std::function<Object*()> create;  // components and data assets; null for abstract types
    std::type_index cpp = typeid(void);

    bool IsA(const TypeInfo& other) const;
    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
    // Base fields first, then own, in declaration order.
    std::vector<const FieldInfo*> AllFields() const;
};

// The process-wide table of declared types by name.
class TypeRegistry {
public:
    static const TypeInfo* Find(std::string_view name);
    static void Add(TypeInfo* info);
    static std::vector<const TypeInfo*> All();
};

}  // namespace vx::engine
