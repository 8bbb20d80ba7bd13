#pragma once
// VexSingleton<T>: a component of which one instance is registered per class T. Reading
// Instance() creates it on demand: from the resource template named after the class
// ("GameHandler"), else as an empty object carrying a fresh T. A second T created while one
// is registered destroys its own object (at the end of the frame) and stays unregistered;
// derived creation steps check IsRegisteredInstance() before doing their own set-up.
//
// The derived class declares its type with VX_TYPE(T, vx::engine::Component): the template
// bases carry no fields of their own.
//
// Class-wide state lives in statics per T and so outlives a World: the registered instance is
// held as a Ref and reads empty once its object is gone; ResetClassState() clears the rest
// (tests, which make a world per case).

#include "core/TypeNames.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/World.h"

namespace VexScripts {

template <class T>
class VexSingleton : public vx::engine::Component {
public:
    // The registered instance, created on demand; nullptr once the application quits and no
    // instance is left.
    static T* Instance() {
        if (T* t = instance_.Get()) return t;
        if (applicationIsQuitting_) return nullptr;
        using namespace vx::engine;
        World& world = World::Current();
        GameObject* go = nullptr;
        const std::string name = ShortClassName<T>();
        if (Resources::TemplateExists(name)) {
            if (auto tpl = Resources::LoadTemplate(name)) go = world.Instantiate(*tpl);
        }
        if (!go) go = world.CreateGameObject(name);
        if (!instance_) go->AddComponent<T>();
        go->SetName(name);
        return instance_.Get();
    }
    static bool InstanceExists() { return static_cast<bool>(instance_); }
    static bool ApplicationIsQuitting() { return applicationIsQuitting_; }
    // Forgets the registered instance and the quitting flag (tests).
    static void ResetClassState() {
        instance_.Reset();
        applicationIsQuitting_ = false;
    }

    void Awake() override { InitializeSingleton(); }
    void OnApplicationQuit() override { applicationIsQuitting_ = true; }
    void OnDestroy() override {
        if (instance_.Get() == static_cast<T*>(this)) instance_.Reset();
    }

protected:
    // Registration of a newly created instance: a duplicate destroys its own object.
    virtual void InitializeSingleton() {
        T* self = static_cast<T*>(this);
        if (instance_ && instance_.Get() != self) {
            vx::engine::Destroy(&gameObject());
            return;
        }
        instance_.Reset(self);
    }
    bool IsRegisteredInstance() const { return instance_.Get() == static_cast<const T*>(this); }

private:
    static inline vx::engine::Ref<T> instance_;
    static inline bool applicationIsQuitting_ = false;
};

}  // namespace VexScripts
