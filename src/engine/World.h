#pragma once
// World: the one world of a process: objects, scenes, the frame loop, routines and time.
// Tests make their own World and step it on a simulated clock.
//
// Frame order of Step(dt):
//   1. BeginFrame of every system (input poll, room-service messages, UI events)
//   2. for each due fixed step of fixedDeltaTime: FixedUpdate, FixedStep of every system
//      (physics step, then contact and trigger callbacks), routines waiting for FixedUpdate
//   3. Start of components enabled since the last frame, then Update
//   4. routines waiting for the next frame, for elapsed time or for a condition
//   5. LateUpdate
//   6. Render of every system (window only)
//   7. routines waiting for the end of the frame
//   8. deferred destroys (OnDisable, then OnDestroy, children too), then scene changes
//      asked for during the frame, then EndFrame of every system

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace vx::engine {

class Template;
class Scene;

// A layer below the game (physics, room service, input, window) that takes part in the frame.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void BeginFrame() {}
    virtual void FixedStep(double /*dt*/) {}
    virtual void Render() {}
    virtual void EndFrame() {}
    // Called while the object is still intact, before its components are freed.
    virtual void OnComponentDestroyed(Component&) {}
    // After OnEnable (true) and after OnDisable (false): whenever a component starts or stops
    // receiving callbacks, by its own flag, its object's activation, or destruction.
    virtual void OnComponentEnabledChanged(Component&, bool /*enabled*/) {}
};

enum class LoadSceneMode { Single, Additive };

// Progress of a background scene load. Shared by the world and the caller.
struct AsyncOperation {
    float progress = 0;   // 0 to 0.9 while reading, 1 when done
    bool isDone = false;
    bool failed = false;
    std::string error;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* TryCurrent();
    // Makes this the current world: tests that run several peers in one process, each in a
    // World of its own, switch to a peer's world before stepping it or calling into it.
    void MakeCurrent();

    // One frame of `dt` seconds of real time (scaled by timeScale for game time).
    void Step(double dt);
    void RunFrames(int frames, double dt = 1.0 / 60.0);
    // Steps frames of `dt` until `seconds` of game time passed or the predicate holds.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds, double dt = 1.0 / 60.0);

    // Time (seconds).
    double time = 0;              // scaled time at the start of this frame
    double unscaledTime = 0;
    double deltaTime = 0;         // fixedDeltaTime inside the fixed step
    double unscaledDeltaTime = 0;
    double fixedDeltaTime = 0.02;
    double fixedTime = 0;
    double maximumDeltaTime = 1.0 / 3.0;
    double timeScale = 1;
    std::uint64_t frameCount = 0;
    double realtimeSinceStartup() const;
    bool inFixedStep = false;

    // Objects.
    GameObject* CreateGameObject(std::string name = "GameObject", Scene* scene = nullptr);
    // Destroys at the end of this frame (or after `delay` seconds of game time).
    void Destroy(Object* target, double delay = 0);
    void DestroyImmediate(GameObject* go);
    void DontDestroyOnLoad(GameObject* go);
    // Active root-to-leaf path ("Canvas/Panel/Play") in any loaded scene; a single name finds
    // the first active object of that name anywhere.
    GameObject* Find(std::string_view path) const;
    std::vector<GameObject*> AllObjects(bool includeInactive = true) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (GameObject* go : AllObjects(includeInactive))
            if (T* c = go->GetComponent<T>(); c && (includeInactive || c->IsActiveAndEnabled())) return c;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (GameObject* go : AllObjects(includeInactive))
            for (T* c : go->GetComponents<T>())
                if (includeInactive || c->IsActiveAndEnabled()) out.push_back(c);
        return out;
    }

    // Copies a template into the active scene (or under `parent`) and runs Awake/OnEnable.
    GameObject* Instantiate(const Template& tpl, Transform* parent = nullptr);
    GameObject* Instantiate(const Template& tpl, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    GameObject* Instantiate(const std::string& templateName);

    // Scenes.
    Scene* GetActiveScene() const { return activeScene_; }
    void SetActiveScene(Scene* s) { activeScene_ = s; }
    std::vector<Scene*> LoadedScenes() const;  // without the keep-alive scene
    Scene* GetSceneByName(std::string_view name) const;
    Scene& DontDestroyScene() { return *dontDestroy_; }
    // At the end of this frame. A scene that cannot be loaded logs an error and changes nothing.
    void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // Reads the scene in the background; activates it at the end of the first frame after.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                   LoadSceneMode mode = LoadSceneMode::Single);
    void UnloadScene(const std::string& name);
    // Loads a scene now, in the middle of a frame (tests and the first scene).
    bool LoadSceneNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    int AddSceneLoadedListener(std::function<void(Scene&, LoadSceneMode)> f);
    void RemoveSceneLoadedListener(int id);

    // Systems; not owned.
    void AddSystem(WorldSystem* s);
    void RemoveSystem(WorldSystem* s);
    // A system the world owns (one made on demand, like physics on the first collider): added as
    // by AddSystem and deleted when the world ends, after its objects are gone.
    WorldSystem* AdoptSystem(std::unique_ptr<WorldSystem> s);
    template <class T>
    T* GetSystem() const {
        for (WorldSystem* s : systems_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

    // The end-of-frame phase alone (routines waiting for it, deferred destroys): the last
    // step of shutting down, after OnApplicationQuit.
    void RunEndOfFrame();

    // Quit: OnApplicationQuit on every live component, once.
    void NotifyApplicationQuit();
    bool quitRequested = false;

    // Engine internals used by GameObject, Component and routines.
    void RegisterComponent(Component* c);
    void ActivateComponent(Component* c);   // Awake if needed, then OnEnable if enabled
    void DeactivateComponent(Component* c); // OnDisable if OnEnable ran; stops routines
    void ScheduleRoutine(const std::shared_ptr<RoutineState>& s);
    std::uint64_t PhaseStamp() const { return phase_; }
    void ResumeRoutine(const std::shared_ptr<RoutineState>& s);
    std::uint64_t NextOrder() { return ++order_; }
    const std::vector<WorldSystem*>& Systems() const { return systems_; }

private:
    friend class SceneLoader;
    void RunComponents(void (Component::*fn)(), bool needStarted);
    void RunStarts();
    void RunRoutines(bool endOfFrame, bool fixed);
    void ProcessDestroys();
    void ProcessSceneChanges();
    void DestroyNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    // `replacing`: a single-mode load follows, so no placeholder scene is made.
    void UnloadSceneNow(Scene* s, bool replacing = false);
    Scene* CreateScene(const std::string& name);
    void FinishSceneLoad(Scene* s, LoadSceneMode mode);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;    // live, in creation order
    std::uint64_t freed_ = 0;               // times component memory was freed (RunComponents)
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> dontDestroy_;
    Scene* activeScene_ = nullptr;
    std::vector<WorldSystem*> systems_;
    std::vector<std::unique_ptr<WorldSystem>> ownedSystems_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    struct PendingDestroy {
        Ref<Object> target;
        double at;
    };
    std::vector<PendingDestroy> destroyQueue_;
    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
        std::shared_ptr<struct ParsedScene> parsed;  // filled by the background reader
        std::shared_ptr<void> future;                // std::future<...>, type-erased
        bool unload = false;
    };
    std::vector<PendingLoad> pendingLoads_;
    std::vector<std::pair<int, std::function<void(Scene&, LoadSceneMode)>>> sceneLoaded_;
    int nextListenerId_ = 1;
    std::uint64_t phase_ = 1;
    std::uint64_t order_ = 0;
    double accumulator_ = 0;
    double startReal_ = 0;
    bool quitNotified_ = false;
    World* previous_ = nullptr;
};

// Game-facing time, read from the current world.
namespace Time {
double time();
double deltaTime();
double unscaledDeltaTime();
double fixedDeltaTime();
double realtimeSinceStartup();
double timeScale();
void SetTimeScale(double s);
std::uint64_t frameCount();
}  // namespace Time

// Free helpers in the style game code expects.
void Destroy(Object* target, double delay = 0);
void DontDestroyOnLoad(GameObject* go);

}  // namespace vx::engine
