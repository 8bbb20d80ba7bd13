/*
 * Owns the objects, scenes and adopted systems of a running game and drives them frame by frame.
 * Step advances the clock, runs the phases in a fixed order, and then carries out queued destroys
 * and scene changes, so that Destroy and LoadScene merely queue work while DestroyNow and
 * UnloadSceneNow do it. Memory belongs to objects_ and to the objects' own component lists; the
 * world's components_ and the scenes' roots_ hold plain pointers, which have to be erased before
 * that memory is freed. The flags awoken_, enabledCalled_, started_ and destroyQueued_ decide
 * which callbacks a component still gets.
 */
#include "engine/World.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <unordered_set>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/Template.h"

namespace vx::engine {

namespace {
World* gCurrent = nullptr;
std::vector<World*>& LiveWorlds() {
    static std::vector<World*> worlds;
    return worlds;
}

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

struct ParsedScene {
    Json doc;
    std::string file;
    std::string error;
};

// Reports failure through the error string rather than by throwing, so the result can cross from
// the loading thread and be logged on the main one. It uses no World, which is what lets
// LoadSceneAsync run it in the background. A name such as "Level1" passes; "a/b" and "../a" are
// refused before the file is opened.
static std::shared_ptr<ParsedScene> ReadScene(const std::string& name) {
    auto p = std::make_shared<ParsedScene>();
    p->file = Resources::ScenePath(name);
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
        p->error = "scene name '" + name + "' is not a plain name";
        return p;
    }
    std::ifstream in(p->file, std::ios::binary);
    if (!in) {
        p->error = "no scene '" + name + "' (" + p->file + ")";
        return p;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        p->doc = Json::parse(ss.str());
    } catch (const std::exception& e) {
        p->error = p->file + ": " + e.what();
    }
    return p;
}

// The newest world becomes current and remembers the one it displaced. The DontDestroyOnLoad scene
// is kept outside scenes_, so loops that unload the loaded scenes never reach it. An empty
// "Untitled" scene gives objects made before the first load somewhere to go.
World::World() : dontDestroy_(std::make_unique<Scene>("DontDestroyOnLoad")) {
    previous_ = gCurrent;
    gCurrent = this;
    LiveWorlds().push_back(this);
    dontDestroy_->loaded_ = true;
    startReal_ = WallSeconds();
    activeScene_ = CreateScene("Untitled");
    activeScene_->loaded_ = true;
}

// Everything is marked dead before anything is freed, so a destructor that looks at another object
// through a handle does not take it for a live one. Adopted systems then go in reverse order of
// adoption, each taken off systems_ before it is deleted.
World::~World() {
    // Objects go without callbacks: the world ends with the process or the test.
    for (auto& go : objects_)
        for (auto& c : go->components_) c->MarkDead();
    for (auto& go : objects_) go->MarkDead();
    routines_.clear();
    objects_.clear();
    // Owned systems outlive the objects, whose destructors may still unregister from them.
    while (!ownedSystems_.empty()) {
        std::unique_ptr<WorldSystem> s = std::move(ownedSystems_.back());
        ownedSystems_.pop_back();
        RemoveSystem(s.get());
        s.reset();
    }
    if (gCurrent == this) gCurrent = previous_;
    // Worlds may end in any order once MakeCurrent switched between them: nothing may keep
    // pointing at this one.
    auto& live = LiveWorlds();
    std::erase(live, this);
    // Closes the gap in the chain of previous worlds. If A, B and C were made in that order and B
    // ends first, C now falls back to A.
    for (World* w : live)
        if (w->previous_ == this) w->previous_ = previous_;
}

World& World::Current() {
    // The constructor sets gCurrent, so this branch normally runs once and later calls take the
    // return below.
    if (!gCurrent) {
        static World fallback;  // a process that never made a world gets one on first use
        return fallback;
    }
    return *gCurrent;
}

World* World::TryCurrent() { return gCurrent; }

void World::MakeCurrent() { gCurrent = this; }

double World::realtimeSinceStartup() const { return WallSeconds() - startReal_; }

Scene* World::CreateScene(const std::string& name) {
    scenes_.push_back(std::make_unique<Scene>(name));
    return scenes_.back().get();
}

// The object owns its Transform through its own components_, while RegisterComponent adds a plain
// pointer to the world's list. The new object starts as a root of the given scene, or of the
// active one when `scene` is null. No callback runs here.
GameObject* World::CreateGameObject(std::string name, Scene* scene) {
    auto go = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = go.get();
    objects_.push_back(std::move(go));
    auto* t = static_cast<Transform*>(Transform::StaticType().create());
    t->gameObject_ = raw;
    raw->transform_ = t;
    raw->components_.emplace_back(t);
    RegisterComponent(t);
    // There may be no active scene while a Single load is replacing the old ones, so an object
    // made by an OnDestroy callback at that moment gets a fresh scene.
    if (!scene && !activeScene_) {
        activeScene_ = CreateScene("Untitled");
        activeScene_->loaded_ = true;
    }
    raw->scene_ = scene ? scene : activeScene_;
    raw->scene_->roots_.push_back(raw);
    return raw;
}

void World::RegisterComponent(Component* c) {
    c->order_ = NextOrder();
    components_.push_back(c);
}

// Awake runs once in a component's life, even if the component itself is disabled, as long as its
// object is active in the hierarchy. Both flags are set before their callbacks, so a callback that
// leads back here does not run twice.
void World::ActivateComponent(Component* c) {
    if (c->destroyQueued_ || !c->gameObject_->activeInHierarchy()) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    // Everything is tested again because Awake may have disabled the component, deactivated its
    // object or destroyed it.
    if (c->enabled_ && !c->enabledCalled_ && !c->destroyQueued_ && c->gameObject_->activeInHierarchy()) {
        c->enabledCalled_ = true;
        c->OnEnable();
        for (WorldSystem* s : std::vector<WorldSystem*>(systems_)) s->OnComponentEnabledChanged(*c, true);
    }
}

// Routines stop even when OnEnable never ran. OnDisable is sent only to match an earlier OnEnable,
// so repeated calls are harmless and the pair stays balanced. Systems are walked through a copy,
// since a hook may add or remove one.
void World::DeactivateComponent(Component* c) {
    c->StopAllRoutines();
    if (!c->enabledCalled_) return;
    c->enabledCalled_ = false;
    c->OnDisable();
    for (WorldSystem* s : std::vector<WorldSystem*>(systems_)) s->OnComponentEnabledChanged(*c, false);
}

void World::ScheduleRoutine(const std::shared_ptr<RoutineState>& s) { routines_.push_back(s); }

// Resumes `leaf` but judges completion by `root`, so the routine as a whole ends only when the
// root coroutine does. An exception left in the root's promise is logged and ends that routine
// alone; the frame loop goes on.
void World::ResumeRoutine(const std::shared_ptr<RoutineState>& s) {
    if (s->status != RoutineStatus::Running || !s->leaf) return;
    // Cleared before resuming, so that a wait set during the resume is the one left for the next
    // pass.
    s->wait = {};
    s->executing = true;
    auto keep = s;  // the routine may drop the last handle while it runs
    s->leaf.resume();
    s->executing = false;
    // A routine stopped while it was executing has its frames destroyed here, after resume has
    // returned, because a coroutine frame must not be destroyed while its code is running.
    if (s->status == RoutineStatus::Stopped) {
        s->DestroyFrames();
        return;
    }
    if (s->root && s->root.done()) {
        if (auto err = s->root.promise().error) {
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& e) {
                Debug::LogError(std::string("routine of ") + (s->owner ? s->owner->GetType().name : "?") +
                                " ended with an error: " + e.what());
            } catch (...) {
                Debug::LogError("routine ended with an unknown error");
            }
        }
        s->status = RoutineStatus::Finished;
        s->DestroyFrames();
    }
}

// Each pass takes a new phase number, and an end-of-frame or fixed wait is due only if stamped
// with a lower one. A wait stamped in pass 12 is thus due from pass 13 on, which prevents a loop
// of such waits from spinning within one pass. The snapshot keeps the states alive and leaves
// routines scheduled meanwhile for a later pass.
void World::RunRoutines(bool endOfFrame, bool fixed) {
    ++phase_;
    const std::uint64_t phase = phase_;
    const auto snapshot = routines_;
    for (const auto& s : snapshot) {
        if (s->status != RoutineStatus::Running || s->executing) continue;
        const WaitRequest& w = s->wait;
        bool due = false;
        using K = WaitRequest::Kind;
        if (endOfFrame) {
            due = w.kind == K::EndOfFrame && w.stamp < phase;
        } else if (fixed) {
            due = w.kind == K::FixedUpdate && w.stamp < phase;
        } else {
            switch (w.kind) {
                // The frame test gives at least one frame of delay: a wait made in frame 7 is
                // first due in frame 8, even for zero seconds.
                case K::NextFrame: due = w.frame < frameCount; break;
                case K::Seconds: due = w.frame < frameCount && time >= w.until; break;
                case K::RealSeconds: due = w.frame < frameCount && realtimeSinceStartup() >= w.until; break;
                case K::Until: due = w.frame < frameCount && w.predicate && w.predicate(); break;
                // There is no frame test here, so a waiter that comes later in the list than the
                // routine it waits for can resume in the same pass that finishes it.
                case K::Routine: due = !w.other || w.other->status != RoutineStatus::Running; break;
                default: break;
            }
        }
        if (due) ResumeRoutine(s);
    }
    std::erase_if(routines_, [](const auto& s) { return s->status != RoutineStatus::Running; });
}

void World::RunComponents(void (Component::*fn)(), bool needStarted) {
    // The walk goes over the components as they were when it began, held as plain pointers: a
    // handle each would cost two atomic counts per component and phase. Component memory is
    // freed only by DestroyNow and DestroyComponentNow, which count in freed_; once that count
    // moves during the walk, every pointer still to come is looked up among the live
    // components before it is touched (a component made meanwhile at a freed address has not
    // started, so it is passed over like any new one).
    const std::vector<Component*> snapshot(components_);
    const std::uint64_t freedAtStart = freed_;
    std::uint64_t checkedAt = freedAtStart;
    std::unordered_set<const Component*> live;
    for (Component* c : snapshot) {
        if (freed_ != freedAtStart) {
            // The set is rebuilt once per change of freed_, not once per component, and a walk
            // during which nothing is freed never builds it.
            if (checkedAt != freed_) {
                live.clear();
                live.insert(components_.begin(), components_.end());
                checkedAt = freed_;
            }
            if (!live.count(c)) continue;
        }
        // Read at the moment of the call, so a component disabled or destroyed by an earlier
        // callback of this walk is passed over.
        if (!c->enabledCalled_ || c->destroyQueued_) continue;
        if (needStarted && !c->started_) continue;
        (c->*fn)();
    }
}

// Candidates are gathered first and held as handles, since a Start may destroy or disable others
// in the list; those are skipped on the second check. Components enabled during this loop are not
// in the list. They start in a later frame, and their Update waits until then.
void World::RunStarts() {
    std::vector<Ref<Component>> todo;
    for (Component* c : components_)
        if (!c->started_ && c->enabledCalled_ && !c->destroyQueued_) todo.emplace_back(c);
    for (auto& r : todo) {
        Component* c = r.Get();
        if (!c || c->started_ || !c->enabledCalled_) continue;
        c->started_ = true;
        c->Start();
    }
}

void World::Step(double dt) {
    if (dt < 0) dt = 0;
    ++frameCount;
    unscaledDeltaTime = dt;
    // The cap comes before the scale, and unscaled time keeps the full step. With a cap of 0.1, a
    // dt of 0.5 and a timeScale of 2, deltaTime is 0.2 and unscaledDeltaTime 0.5.
    const double scaled = std::min(dt, maximumDeltaTime) * timeScale;
    deltaTime = scaled;
    time += scaled;
    unscaledTime += dt;

    for (WorldSystem* s : std::vector<WorldSystem*>(systems_)) s->BeginFrame();

    accumulator_ += scaled;
    const double frameDelta = deltaTime;
    int steps = 0;
    // Fixed steps consume the accumulated time in whole portions and carry the rest over. With a
    // fixed step of 0.02 and 0.05 accumulated, two steps run and 0.01 stays for the next frame.
    // The small tolerance lets a portion run that rounding has left just short.
    while (accumulator_ + 1e-9 >= fixedDeltaTime && steps < 16) {
        accumulator_ -= fixedDeltaTime;
        ++steps;
        inFixedStep = true;
        fixedTime += fixedDeltaTime;
        // FixedUpdate code reads the same deltaTime as Update code, so it holds the fixed step
        // during the loop and gets the frame's value back afterwards.
        deltaTime = fixedDeltaTime;
        RunComponents(&Component::FixedUpdate, true);
        for (WorldSystem* s : std::vector<WorldSystem*>(systems_)) s->FixedStep(fixedDeltaTime);
        RunRoutines(false, true);
        inFixedStep = false;
    }
    if (steps == 16) accumulator_ = 0;  // far behind: drop the backlog instead of spiralling
    deltaTime = frameDelta;

    // Start goes before Update so that a component enabled since the last frame gets its first
    // Update in this one. LateUpdate follows the routines and thus sees what both they and Update
    // have moved.
    RunStarts();
    RunComponents(&Component::Update, true);
    RunRoutines(false, false);
    RunComponents(&Component::LateUpdate, true);
    for (WorldSystem* s : std::vector<WorldSystem*>(systems_)) s->Render();
    RunRoutines(true, false);
    ProcessDestroys();
    ProcessSceneChanges();
    // Runs again for what scene callbacks and load listeners queued for destruction, so those
    // objects are gone before EndFrame.
    ProcessDestroys();
    for (WorldSystem* s : std::vector<WorldSystem*>(systems_)) s->EndFrame();
}

void World::RunEndOfFrame() {
    RunRoutines(true, false);
    ProcessDestroys();
}

void World::RunFrames(int frames, double dt) {
    for (int i = 0; i < frames; ++i) Step(dt);
}

// The limit counts scaled game time, not wall time. `done` is tested before each step and once
// more after the last, so a condition met by the final step still counts.
bool World::RunUntil(const std::function<bool()>& done, double maxSeconds, double dt) {
    const double end = time + maxSeconds;
    while (time < end) {
        if (done()) return true;
        Step(dt);
    }
    return done();
}

// Only queues the target. The due time is in scaled game time: a delay of 2 requested at time 10
// falls due at 12, and a paused clock holds it back. The handle makes a target that dies earlier
// by another route a no-op.
void World::Destroy(Object* target, double delay) {
    if (!target || !target->IsAlive()) return;
    if (dynamic_cast<Transform*>(target)) {
        Debug::LogError("a Transform cannot be destroyed on its own; destroy its GameObject");
        return;
    }
    destroyQueue_.push_back({Ref<Object>(target), time + delay});
}

void World::ProcessDestroys() {
    // OnDisable and OnDestroy may queue further destroys. The queue is replaced before any
    // callback runs, so those land in it and the next round takes them. The limit of 64 rounds
    // stops callbacks that keep queueing without end; what is left waits for the next call.
    for (int round = 0; round < 64 && !destroyQueue_.empty(); ++round) {
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& p : destroyQueue_) (p.at <= time + 1e-9 ? due : later).push_back(p);
        destroyQueue_ = std::move(later);
        if (due.empty()) break;
        for (auto& p : due) {
            Object* o = p.target.Get();
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) DestroyNow(go);
            else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(c);
        }
    }
}

// The flag goes up after OnDisable and before OnDestroy, and from then on the component can be
// neither activated nor destroyed again. The last line frees it, so its object is fetched
// beforehand and nothing may touch `c` afterwards.
void World::DestroyComponentNow(Component* c) {
    if (!c->IsAlive() || c->destroyQueued_) return;
    DeactivateComponent(c);
    c->destroyQueued_ = true;
    if (c->awoken_) c->OnDestroy();
    for (WorldSystem* s : std::vector<WorldSystem*>(systems_)) s->OnComponentDestroyed(*c);
    std::erase(components_, c);
    GameObject* go = c->gameObject_;
    c->MarkDead();
    ++freed_;
    std::erase_if(go->components_, [c](const auto& p) { return p.get() == c; });
}

// Works in passes over the whole hierarchy: flag every object, disable, OnDestroy, inform systems,
// and only then unlink and free. A callback can therefore still reach a parent, child or sibling
// component in memory. Flagging first also makes a nested call for an object of the same hierarchy
// return at once.
void World::DestroyNow(GameObject* root) {
    if (!root->IsAlive() || root->destroyQueued_) return;
    std::vector<GameObject*> all;
    root->CollectHierarchy(all, true);
    for (GameObject* go : all) go->destroyQueued_ = true;
    for (GameObject* go : all)
        for (auto& c : go->components_) DeactivateComponent(c.get());
    for (GameObject* go : all)
        for (auto& c : go->components_) {
            c->destroyQueued_ = true;
            if (c->awoken_) c->OnDestroy();
        }
    for (GameObject* go : all)
        for (auto& c : go->components_)
            for (WorldSystem* s : std::vector<WorldSystem*>(systems_)) s->OnComponentDestroyed(*c);
    // The parent survives, so it must drop its pointer to the root. Links inside the hierarchy
    // need no such care, as both ends go together.
    if (Transform* p = root->transform().parent()) std::erase(p->children_, &root->transform());
    root->transform_->parent_ = nullptr;
    for (GameObject* go : all) {
        for (auto& c : go->components_) {
            std::erase(components_, c.get());
            c->MarkDead();
        }
        go->MarkDead();
        for (auto& s : scenes_) std::erase(s->roots_, go);
        std::erase(dontDestroy_->roots_, go);
    }
    ++freed_;
    std::erase_if(objects_, [](const auto& p) { return !p->IsAlive(); });
}

void World::DestroyImmediate(GameObject* go) {
    if (go && go->IsAlive()) DestroyNow(go);
}

// Moves the whole hierarchy, since scene membership is kept at the root: passing a child carries
// its root along. The early return keeps the root from being listed twice.
void World::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    GameObject* root = &go->transform().root()->gameObject();
    if (root->scene_ == dontDestroy_.get()) return;
    if (root->scene_) std::erase(root->scene_->roots_, root);
    root->scene_ = dontDestroy_.get();
    dontDestroy_->roots_.push_back(root);
}

// Scenes without the loaded_ flag contribute nothing. Objects already flagged for destruction are
// left out even with includeInactive, so callbacks during DestroyNow do not find them.
std::vector<GameObject*> World::AllObjects(bool includeInactive) const {
    std::vector<GameObject*> out;
    auto add = [&](const Scene& s) {
        for (GameObject* r : s.GetRootGameObjects()) r->CollectHierarchy(out, includeInactive);
    };
    for (const auto& s : scenes_)
        if (s->loaded_) add(*s);
    add(*dontDestroy_);
    if (!includeInactive) std::erase_if(out, [](GameObject* g) { return !g->activeInHierarchy(); });
    std::erase_if(out, [](GameObject* g) { return g->destroyQueued_; });
    return out;
}

// A plain name matches an active object at any depth. A path is anchored at a root:
// "Canvas/Panel/Play" needs a root named Canvas, and the rest goes to Transform::Find. If that
// fails, the next root of the same name is tried.
GameObject* World::Find(std::string_view path) const {
    const auto slash = path.find('/');
    if (slash == std::string_view::npos) {
        for (GameObject* go : AllObjects(false))
            if (go->GetName() == path) return go;
        return nullptr;
    }
    const std::string_view first = path.substr(0, slash);
    for (GameObject* go : AllObjects(false)) {
        if (go->transform().parent() || go->GetName() != first) continue;
        if (Transform* t = go->transform().Find(path.substr(slash + 1)); t && t->gameObject().activeInHierarchy())
            return &t->gameObject();
    }
    return nullptr;
}

GameObject* World::Instantiate(const Template& tpl, Transform* parent) {
    std::string error;
    GameObject* go = SceneLoader::BuildTemplate(*this, tpl, nullptr, parent, nullptr, nullptr, error);
    if (!go) Debug::LogError(error);
    return go;
}

GameObject* World::Instantiate(const Template& tpl, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    std::string error;
    GameObject* go = SceneLoader::BuildTemplate(*this, tpl, nullptr, parent, &position, &rotation, error);
    if (!go) Debug::LogError(error);
    return go;
}

GameObject* World::Instantiate(const std::string& templateName) {
    auto tpl = Resources::LoadTemplate(templateName);
    if (!tpl) {
        Debug::LogError("no template '" + templateName + "'");
        return nullptr;
    }
    return Instantiate(*tpl);
}

std::vector<Scene*> World::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_)
        if (s->loaded_) out.push_back(s.get());
    return out;
}

Scene* World::GetSceneByName(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s->loaded_ && s->name_ == name) return s.get();
    if (name == dontDestroy_->name_) return dontDestroy_.get();
    return nullptr;
}

// Nothing is read or unloaded until ProcessSceneChanges at the end of a step, so the caller's
// scene stays intact for the rest of the frame. The operation is created although it is not
// returned, because ProcessSceneChanges writes to it in every case.
void World::LoadScene(const std::string& name, LoadSceneMode mode) {
    PendingLoad p;
    p.name = name;
    p.mode = mode;
    p.op = std::make_shared<AsyncOperation>();
    pendingLoads_.push_back(std::move(p));
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    PendingLoad p;
    p.name = name;
    p.mode = mode;
    p.op = std::make_shared<AsyncOperation>();
    // Only reading and parsing run on the other thread; objects are built later on the main one.
    // The name is captured by copy because the thread can outlive this call. ProcessSceneChanges
    // casts the stored pointer back, so the future's type must stay the same in both places.
    auto fut = std::make_shared<std::future<std::shared_ptr<ParsedScene>>>(
        std::async(std::launch::async, [name] { return ReadScene(name); }));
    p.future = fut;
    auto op = p.op;
    pendingLoads_.push_back(std::move(p));
    return op;
}

void World::UnloadScene(const std::string& name) {
    PendingLoad p;
    p.name = name;
    p.unload = true;
    p.op = std::make_shared<AsyncOperation>();
    pendingLoads_.push_back(std::move(p));
}

void World::ProcessSceneChanges() {
    if (pendingLoads_.empty()) return;
    // The list is taken over first, so a load requested by a callback or listener below waits for
    // the next call instead of changing the list being walked.
    auto pending = std::move(pendingLoads_);
    pendingLoads_.clear();
    std::vector<PendingLoad> keep;
    for (auto& p : pending) {
        if (p.unload) {
            if (Scene* s = GetSceneByName(p.name); s && s != dontDestroy_.get()) UnloadSceneNow(s);
            p.op->progress = 1;
            p.op->isDone = true;
            continue;
        }
        std::shared_ptr<ParsedScene> parsed;
        if (p.future) {
            // A background load takes two frames: the first ends when the file is read (a
            // bounded wait, so a simulated clock does not outrun the reader), the second
            // activates the scene.
            if (!p.parsed) {
                auto* fut = static_cast<std::future<std::shared_ptr<ParsedScene>>*>(p.future.get());
                if (fut->wait_for(std::chrono::milliseconds(250)) != std::future_status::ready) {
                    p.op->progress = 0.5f;
                    keep.push_back(std::move(p));
                    continue;
                }
                p.parsed = fut->get();
                p.op->progress = 0.9f;
                keep.push_back(std::move(p));
                continue;
            }
            parsed = p.parsed;
        } else {
            parsed = ReadScene(p.name);
        }
        if (!parsed->error.empty()) {
            Debug::LogError("cannot load scene '" + p.name + "': " + parsed->error);
            p.op->failed = true;
            p.op->error = parsed->error;
            p.op->isDone = true;
            continue;
        }
        // Old scenes go only once the new file has been parsed, so a missing or malformed file
        // leaves the world as it was. A document that fails in BuildScene is noticed after this
        // point, and then an empty scene takes the place of the old ones.
        if (p.mode == LoadSceneMode::Single)
            for (Scene* s : LoadedScenes()) UnloadSceneNow(s, true);
        Scene* scene = CreateScene(p.name);
        // Objects made by Awake of the new scene's components belong to it.
        if (p.mode == LoadSceneMode::Single) activeScene_ = scene;
        std::string error;
        if (!SceneLoader::BuildScene(*this, *scene, parsed->doc, parsed->file, error)) {
            Debug::LogError("cannot load scene '" + p.name + "': " + error);
            std::erase_if(scenes_, [scene](const auto& s) { return s.get() == scene; });
            // The scene has just been freed, so the pointer must not outlive it.
            if (activeScene_ == scene) activeScene_ = nullptr;
            if (!activeScene_ || !activeScene_->loaded_) {
                activeScene_ = CreateScene("Untitled");
                activeScene_->loaded_ = true;
            }
            p.op->failed = true;
            p.op->error = error;
            p.op->isDone = true;
            continue;
        }
        FinishSceneLoad(scene, p.mode);
        p.op->progress = 1;
        p.op->isDone = true;
    }
    for (auto& k : keep) pendingLoads_.push_back(std::move(k));
}

void World::FinishSceneLoad(Scene* scene, LoadSceneMode mode) {
    scene->loaded_ = true;
    if (mode == LoadSceneMode::Single || !activeScene_ || !activeScene_->loaded_) activeScene_ = scene;
    // Copied so that a listener may add or remove listeners, itself included, while they are being
    // called.
    auto listeners = sceneLoaded_;
    for (auto& [id, f] : listeners) f(*scene, mode);
}

// Does at once what ProcessSceneChanges does for a queued load, with the same order of parse,
// unload, build and finish. It destroys objects immediately in Single mode, so calling code must
// not go on using objects of the old scene.
bool World::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    auto parsed = ReadScene(name);
    if (!parsed->error.empty()) {
        Debug::LogError("cannot load scene '" + name + "': " + parsed->error);
        return false;
    }
    if (mode == LoadSceneMode::Single)
        for (Scene* s : LoadedScenes()) UnloadSceneNow(s, true);
    Scene* scene = CreateScene(name);
    if (mode == LoadSceneMode::Single) activeScene_ = scene;
    std::string error;
    if (!SceneLoader::BuildScene(*this, *scene, parsed->doc, parsed->file, error)) {
        Debug::LogError("cannot load scene '" + name + "': " + error);
        std::erase_if(scenes_, [scene](const auto& s) { return s.get() == scene; });
        if (activeScene_ == scene) activeScene_ = nullptr;
        if (!activeScene_ || !activeScene_->loaded_) {
            activeScene_ = CreateScene("Untitled");
            activeScene_->loaded_ = true;
        }
        return false;
    }
    FinishSceneLoad(scene, mode);
    return true;
}

// With `replacing` set, the active scene may end up null, because the caller creates the new one
// straight after. Otherwise the last loaded scene in the list takes over, or an empty one if none
// remains.
void World::UnloadSceneNow(Scene* s, bool replacing) {
    for (GameObject* go : s->GetRootGameObjects()) DestroyNow(go);
    s->loaded_ = false;
    if (activeScene_ == s) activeScene_ = nullptr;
    std::erase_if(scenes_, [s](const auto& p) { return p.get() == s; });
    if (!activeScene_) {
        for (auto& o : scenes_)
            if (o->loaded_) activeScene_ = o.get();
    }
    if (!activeScene_ && !replacing) {
        activeScene_ = CreateScene("Untitled");
        activeScene_->loaded_ = true;
    }
}

int World::AddSceneLoadedListener(std::function<void(Scene&, LoadSceneMode)> f) {
    sceneLoaded_.push_back({nextListenerId_, std::move(f)});
    return nextListenerId_++;
}

void World::RemoveSceneLoadedListener(int id) {
    std::erase_if(sceneLoaded_, [id](const auto& p) { return p.first == id; });
}

void World::AddSystem(WorldSystem* s) {
    if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}

void World::RemoveSystem(WorldSystem* s) { std::erase(systems_, s); }

WorldSystem* World::AdoptSystem(std::unique_ptr<WorldSystem> s) {
    WorldSystem* raw = s.get();
    AddSystem(raw);
    ownedSystems_.push_back(std::move(s));
    return raw;
}

// Runs once per world. Disabled components are told as well, provided they have been awoken.
// Handles are used because a callback may destroy components still to come.
void World::NotifyApplicationQuit() {
    if (quitNotified_) return;
    quitNotified_ = true;
    std::vector<Ref<Component>> all;
    for (Component* c : components_) all.emplace_back(c);
    for (auto& r : all)
        if (Component* c = r.Get(); c && c->awoken_) c->OnApplicationQuit();
}

namespace Time {
// Inside a fixed step this gives the fixed clock, which advances evenly, while time has already
// moved on to the end of the frame.
double time() { return World::Current().inFixedStep ? World::Current().fixedTime : World::Current().time; }
double deltaTime() { return World::Current().deltaTime; }
double unscaledDeltaTime() { return World::Current().unscaledDeltaTime; }
double fixedDeltaTime() { return World::Current().fixedDeltaTime; }
double realtimeSinceStartup() { return World::Current().realtimeSinceStartup(); }
double timeScale() { return World::Current().timeScale; }
void SetTimeScale(double s) { World::Current().timeScale = s < 0 ? 0 : s; }
std::uint64_t frameCount() { return World::Current().frameCount; }
}  // namespace Time

void Destroy(Object* target, double delay) { World::Current().Destroy(target, delay); }
void DontDestroyOnLoad(GameObject* go) { World::Current().DontDestroyOnLoad(go); }

}  // namespace vx::engine
