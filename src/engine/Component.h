#pragma once
// Component: behaviour attached to a GameObject. The engine calls, on the main thread:
//   Awake      once, when the component first exists on an active object (at creation, or
//              when its object first becomes active);
//   OnEnable   right after Awake, and whenever it becomes enabled and active again;
//   Start      once, before its first Update, in the Start phase of the next frame;
//   FixedUpdate, Update, LateUpdate   in their frame phases (see World.h) while enabled;
//   OnDisable  when disabled, deactivated or destroyed while enabled; every routine the
//              component owns is stopped first and its continuation never runs;
//   OnDestroy  at the end of the frame in which Destroy was called (after OnDisable);
//   OnApplicationQuit  on every live component when the application quits;
//   OnCollisionEnter/Exit, OnTriggerEnter/Exit  after the physics step (enabled only).

#include <memory>
#include <string>
#include <vector>

#include "engine/FieldCodec.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace vx::engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

class Component : public Object {
    VX_TYPE(Component, void)
public:
    Component();
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& GetName() const;

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy: the state in which callbacks arrive.
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* AddComponent() const;

    // Starts a routine owned by this component and runs it to its first wait. An inactive or
    // disabled component cannot run routines: the error is logged and the handle is empty.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

    // Sets the flag without callbacks: the loader does it before Awake.
    void SetEnabledFlag(bool e) { enabled_ = e; }

    // Engine bookkeeping (World and GameObject use these).
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyQueued_ = false;
    std::uint64_t order_ = 0;     // creation order: the order of Update calls
    std::vector<std::shared_ptr<RoutineState>> routines_;

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
};

}  // namespace vx::engine
