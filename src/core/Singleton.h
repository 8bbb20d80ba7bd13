#pragma once
// ZaproUI::Singleton<T>: the interface layer's single-instance component. Instance() finds
// the scenes' T or creates "(singleton) <full class name>", kept across scene loads. Lookup
// and creation run under a lock (a recursive one: a T whose creation step reads Instance()
// must not dead-lock).
//
// Once the application quits, Instance() answers nullptr. An instance placed in a scene and
// destroyed with that scene while the game goes on is only forgotten: the next Instance()
// looks again (or creates one), so screens of later scenes still find their service.
// The derived class declares VX_TYPE(T, vx::engine::Component).

#include <mutex>

#include "core/TypeNames.h"
#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace ZaproUI {

template <class T>
class Singleton : public vx::engine::Component {
public:
    static T* Instance() {
        using namespace vx::engine;
        if (applicationIsQuitting_) return nullptr;
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (!instance_) {
            const auto all = World::Current().FindObjectsOfType<T>(true);
            if (!all.empty()) instance_.Reset(all.front());
            if (all.size() > 1) return instance_.Get();
        }
        if (!instance_) {
            GameObject* go = World::Current().CreateGameObject("(singleton) " + VexScripts::FullClassName<T>());
            T* t = go->AddComponent<T>();
            instance_.Reset(t);
            DontDestroyOnLoad(go);
        }
        return instance_.Get();
    }
    static void SetInstance(T* t) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        instance_.Reset(t);
    }
    static bool ApplicationIsQuitting() { return applicationIsQuitting_; }
    static void ResetClassState() {
        instance_.Reset();
        applicationIsQuitting_ = false;
    }

    void OnApplicationQuit() override { applicationIsQuitting_ = true; }
    void OnDestroy() override {
        if (vx::engine::Application::IsQuitRequested()) applicationIsQuitting_ = true;
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (instance_.Get() == static_cast<T*>(this)) instance_.Reset();
    }

private:
    static inline vx::engine::Ref<T> instance_;
    static inline std::recursive_mutex lock_;
    static inline bool applicationIsQuitting_ = false;
};

}  // namespace ZaproUI
