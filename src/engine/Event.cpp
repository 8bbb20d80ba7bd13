/*
 * Turns a JSON binding into a checked method call, writes it back and runs it. ReadPersistentCall
 * resolves the target, the method and a fixed argument at load time and throws on a mismatch, so
 * InvokePersistentCall only has to choose which arguments to pass.
 */
#include "engine/Event.h"

#include "engine/GameObject.h"
#include "engine/Log.h"

namespace vx::engine {

PersistentCall ReadPersistentCall(const Json& j, const std::vector<std::type_index>& eventArgs, LoadContext& c) {
    if (!j.is_object()) throw LoadError("a binding must be an object with target, component and method");
    PersistentCall p;
    if (!j.contains("target") || !j.contains("method") || !j["method"].is_string())
        throw LoadError("a binding needs \"target\" and \"method\"");
    GameObject* go = ResolveObjectRef(j["target"], c);
    if (!go) throw LoadError("a binding needs a target object");
    p.method = j["method"].get<std::string>();
    p.component = j.value("component", std::string());
    const TypeInfo* type = nullptr;
    if (p.component.empty() || p.component == "GameObject") {
        // An empty component and "GameObject" mean the same; clearing the name makes the writer
        // leave the member out.
        p.component.clear();
        type = &GameObject::StaticType();
        p.target.Reset(go);
    } else {
        type = TypeRegistry::Find(p.component);
        if (!type) throw LoadError("binding: unknown component type '" + p.component + "'");
        Component* comp = go->GetComponent(*type);
        if (!comp) throw LoadError("binding: object '" + go->GetName() + "' has no " + p.component);
        p.target.Reset(comp);
    }
    p.info = type->FindMethod(p.method);
    if (!p.info) throw LoadError("binding: " + type->name + " has no bindable method '" + p.method + "'");
    if (j.contains("arg")) {
        if (p.info->params.size() != 1 || !p.info->parseArg)
            throw LoadError("binding: " + p.method + " takes no single argument to fix");
        // The JSON is kept beside the parsed value because WritePersistentCall stores it again as
        // it was written.
        p.argJson = j["arg"];
        p.arg = p.info->parseArg(j["arg"], c);
        p.hasArg = true;
    } else if (!p.info->params.empty() && p.info->params != eventArgs) {
        // Parameter types must equal the event's in number and order: a method taking an int and a
        // string cannot bind to an event that gives only an int. A method without parameters fits
        // any event.
        throw LoadError("binding: " + p.method + " takes other arguments than the event gives");
    }
    return p;
}

Json WritePersistentCall(const PersistentCall& p, SaveContext& c) {
    Json j = Json::object();
    j["target"] = p.target ? Json(PathForWrite(p.target.Get(), c)) : Json(nullptr);
    if (!p.component.empty()) j["component"] = p.component;
    j["method"] = p.method;
    if (p.hasArg) j["arg"] = p.argJson;
    return j;
}

void InvokePersistentCall(const PersistentCall& p, std::span<const std::any> args) {
    Object* target = p.target.Get();
    if (!target || !p.info) return;
    // The reference may still hold a component whose object is no longer alive, so the object is
    // checked too.
    if (auto* comp = dynamic_cast<Component*>(target); comp && !comp->gameObject().IsAlive()) return;
    try {
        // A fixed argument wins over the event's: with "arg": 5, an event invoked with 9 still
        // passes 5.
        if (p.hasArg) p.info->invoke(target, std::span<const std::any>(&p.arg, 1));
        else if (p.info->params.empty()) p.info->invoke(target, {});
        else p.info->invoke(target, args);
    } catch (const std::bad_any_cast&) {
        Debug::LogError("binding " + p.method + ": argument of the wrong type");
    }
}

}  // namespace vx::engine
