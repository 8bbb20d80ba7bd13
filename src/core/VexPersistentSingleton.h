#pragma once
// VexPersistentSingleton<T>: a VexSingleton whose registered instance survives scene loads.
// A copy that arrives later (a scene that holds another one) destroys its own object; the
// first instance stays.

#include "core/VexSingleton.h"

namespace VexScripts {

template <class T>
class VexPersistentSingleton : public VexSingleton<T> {
protected:
    void InitializeSingleton() override {
        VexSingleton<T>::InitializeSingleton();
        if (this->IsRegisteredInstance()) vx::engine::DontDestroyOnLoad(&this->gameObject());
    }
};

}  // namespace VexScripts
