#pragma once
// SceneSingleton<T>: a component bound to the current scene. instance() finds the scene's
// active T, or makes a temporary one with a warning. Init() runs once per class and per run,
// for the first instance only: a later instance (its scene loaded again) is registered but
// not initialised again. The derived class declares VX_TYPE(T, vx::engine::Component).

#include "core/TypeNames.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace VexScripts {

template <class T>
class SceneSingleton : public vx::engine::Component {
public:
    static T* instance() {
        using namespace vx::engine;
        if (!m_Instance) {
            if (T* found = World::Current().FindObjectOfType<T>()) m_Instance.Reset(found);
        }
        if (!m_Instance) {
            Debug::LogWarning("No instance of " + FullClassName<T>() + ", a temporary one is created.");
            GameObject* go = World::Current().CreateGameObject(ShortClassName<T>());
            m_Instance.Reset(go->AddComponent<T>());
            isTemporaryInstance_ = true;
        }
        T* t = m_Instance.Get();
        if (!isInitialized_) {
            isInitialized_ = true;
            t->Init();
        }
        return t;
    }
    static bool isTemporaryInstance() { return isTemporaryInstance_; }
    static void SetTemporaryInstance(bool on) { isTemporaryInstance_ = on; }
    static bool IsInitialized() { return isInitialized_; }
    // Forgets the registered instance and the once-per-run flags (tests).
    static void ResetClassState() {
        m_Instance.Reset();
        isTemporaryInstance_ = false;
        isInitialized_ = false;
    }

    void Awake() override {
        m_Instance.Reset(static_cast<T*>(this));
        if (!isInitialized_) {
            isInitialized_ = true;
            Init();
        }
    }
    void OnApplicationQuit() override { m_Instance.Reset(); }

    virtual void Init() {}

private:
    static inline vx::engine::Ref<T> m_Instance;
    static inline bool isTemporaryInstance_ = false;
    static inline bool isInitialized_ = false;
};

}  // namespace VexScripts
