/*
 * Keeps one Entry per copy in entries_, where use 0 marks a spare and any other number identifies
 * the current hand-out. Spawn and SpawnLocal get their copy from Take, which reuses a spare or
 * calls Build, and then number and activate it. Despawn, DespawnAll, the delayed take-back and
 * LateUpdate all end in Park, which resets the number. Entry pointers point into the vector, so
 * they hold only until entries_ next grows or is purged.
 */
#include "uikit/pool/ObjectPool.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "engine/particles/ParticleSystem.h"

namespace vx::uikit {

using namespace vx::engine;

VX_REGISTER(PoolPreload)
VX_REGISTER(ObjectPool)

void PoolPreload::Describe(Describer<PoolPreload>& d) {
    d.Field("prefab", &PoolPreload::prefab);
    d.Field("count", &PoolPreload::count).Range(0, 1000);
}

void ObjectPool::Describe(Describer<ObjectPool>& d) {
    d.Field("poolName", &ObjectPool::poolName);
    d.Field("preload", &ObjectPool::preload);
    d.Field("despawnDeadParticles", &ObjectPool::despawnDeadParticles);
    d.Method("DespawnAll", &ObjectPool::DespawnAll);
}

ObjectPool* ObjectPool::Find(std::string_view name) {
    World* w = World::TryCurrent();
    if (!w) return nullptr;
    // The world is searched on every call and nothing is cached; when pools share a name, the
    // first one listed wins.
    for (ObjectPool* p : w->FindObjectsOfType<ObjectPool>())
        if (p->poolName == name) return p;
    return nullptr;
}

void ObjectPool::Awake() {
    for (const PoolPreload& p : preload) {
        if (!p.prefab) continue;
        for (int i = 0; i < p.count; ++i) {
            // Each preloaded copy is built under the pool at the pool's pose and parked at once. A
            // failed build is skipped and the loop goes on.
            Entry* e = Build(p.prefab, &transform(), transform().position(), transform().rotation());
            if (e) Park(*e);
        }
    }
}

ObjectPool::Entry* ObjectPool::Build(const std::shared_ptr<const Template>& prefab, Transform* parent,
                                     const Vector3& position, const Quaternion& rotation) {
    // Built at its pose, so the copy's first OnEnable already sees where it is.
    GameObject* go = World::Current().Instantiate(*prefab, position, rotation, parent);
    if (!go) return nullptr;  // the loader logged why
    // Entries hold only a raw template pointer. Keeping one shared_ptr per template stops its
    // address from being reused by another template, so the pointer comparison in Take stays
    // valid.
    if (std::find(prefabs_.begin(), prefabs_.end(), prefab) == prefabs_.end()) prefabs_.push_back(prefab);
    Entry e;
    e.object.Reset(go);
    e.prefab = prefab.get();
    // Looked up once here, so a particle system added to the copy later does not make LateUpdate
    // watch it.
    e.hasParticles = !go->GetComponentsInChildren<ParticleSystem>(true).empty();
    entries_.push_back(e);
    return &entries_.back();
}

ObjectPool::Entry* ObjectPool::Take(const std::shared_ptr<const Template>& prefab, Transform* parent,
                                    const Vector3& position, const Quaternion& rotation) {
    // Copies destroyed elsewhere leave entries with an empty object. They go first, because the
    // loop below dereferences the object of any spare that matches.
    std::erase_if(entries_, [](const Entry& e) { return !e.object; });
    for (Entry& e : entries_)
        if (e.use == 0 && e.prefab == prefab.get()) {
            Transform& t = e.object->transform();
            // The parent is set before the pose, so the world pose asked for is what remains. The
            // spare is still inactive here, and the caller activates it afterwards.
            t.SetParent(parent, false);
            t.SetPosition(position);
            t.SetRotation(rotation);
            return &e;
        }
    return Build(prefab, parent, position, rotation);
}

GameObject* ObjectPool::Spawn(const std::shared_ptr<const Template>& prefab, const Vector3& position,
                              const Quaternion& rotation, Transform* parent) {
    if (!prefab) {
        Debug::LogError(gameObject().GetName() + ": pool '" + poolName + "' asked for a copy of no template");
        return nullptr;
    }
    Entry* e = Take(prefab, parent, position, rotation);
    if (!e) return nullptr;
    GameObject* go = e->object.Get();
    // Numbers start at 1 and only rise, so 0 stays free to mean parked. The entry is not touched
    // after this line: activation can run component code that spawns from this pool and moves
    // entries_.
    e->use = nextUse_++;
    go->SetActive(true);
    return go;
}

GameObject* ObjectPool::Spawn(const std::string& templateName, const Vector3& position, const Quaternion& rotation,
                              Transform* parent) {
    auto prefab = Resources::LoadTemplate(templateName);
    if (!prefab) {
        Debug::LogError(gameObject().GetName() + ": pool '" + poolName + "' has no template '" + templateName + "'");
        return nullptr;
    }
    return Spawn(prefab, position, rotation, parent);
}

GameObject* ObjectPool::SpawnLocal(const std::shared_ptr<const Template>& prefab, Transform* parent,
                                   const Vector3& localPosition, const Quaternion& localRotation) {
    if (!prefab) {
        Debug::LogError(gameObject().GetName() + ": pool '" + poolName + "' asked for a copy of no template");
        return nullptr;
    }
    // Take expects a world pose, so the local one is converted. Under an unrotated, unscaled
    // parent at (10, 0, 0), local (1, 2, 0) becomes (11, 2, 0). Without a parent the two are the
    // same.
    const Vector3 position = parent ? parent->TransformPoint(localPosition) : localPosition;
    const Quaternion rotation = parent ? parent->rotation() * localRotation : localRotation;
    Entry* e = Take(prefab, parent, position, rotation);
    if (!e) return nullptr;
    GameObject* go = e->object.Get();
    // Exactly the asked local pose (the world pose above may round).
    go->transform().localPosition = localPosition;
    go->transform().localRotation = localRotation;
    e->use = nextUse_++;
    go->SetActive(true);
    return go;
}

ObjectPool::Entry* ObjectPool::FindEntry(const GameObject* copy) {
    // An entry whose copy was destroyed also yields null from Get, so a null argument could
    // otherwise match it.
    if (!copy) return nullptr;
    for (Entry& e : entries_)
        if (e.object.Get() == copy) return &e;
    return nullptr;
}

const ObjectPool::Entry* ObjectPool::FindEntry(const GameObject* copy) const {
    // The cast is harmless because the other overload only reads the entries.
    return const_cast<ObjectPool*>(this)->FindEntry(copy);
}

void ObjectPool::Park(Entry& e) {
    // Cleared before deactivation, so a Despawn of the same copy made while it is being switched
    // off finds use 0 and returns false.
    e.use = 0;
    GameObject* go = e.object.Get();
    if (!go) return;
    go->SetActive(false);
    // Parked under the pool, so the pool's object takes its spare copies with it when it goes.
    if (!destroying_) go->transform().SetParent(&transform(), false);
}

bool ObjectPool::Despawn(GameObject* copy) {
    Entry* e = FindEntry(copy);
    if (!e || e->use == 0) return false;
    Park(*e);
    return true;
}

bool ObjectPool::Despawn(GameObject* copy, std::uint64_t use) {
    Entry* e = FindEntry(copy);
    // If a copy was use 7 when its timer started, then came back and went out again as use 9, the
    // timer's 7 no longer matches and the new use goes on.
    if (!e || e->use == 0 || e->use != use) return false;
    Park(*e);
    return true;
}

Routine ObjectPool::DespawnLater(Ref<GameObject> copy, std::uint64_t use, float seconds) {
    co_await Wait::Seconds(seconds);
    // The copy may have been destroyed during the wait, so the Ref is resolved only now.
    if (GameObject* go = copy.Get()) Despawn(go, use);
}

void ObjectPool::DespawnAfter(GameObject* copy, float seconds) {
    // The use is captured now, not when the timer ends. It is 0 for a null, foreign or parked
    // copy, and then no timer starts.
    const std::uint64_t use = UseOf(copy);
    if (use == 0) return;
    StartRoutine(DespawnLater(Ref<GameObject>(copy), use, seconds));
}

void ObjectPool::DespawnAll() {
    for (Entry& e : entries_)
        if (e.use != 0 && e.object) Park(e);
}

bool ObjectPool::IsSpawned(const GameObject* copy) const { return UseOf(copy) != 0; }

std::uint64_t ObjectPool::UseOf(const GameObject* copy) const {
    const Entry* e = FindEntry(copy);
    // An entry whose object is gone counts as not handed out, even if its number was never reset.
    return e && e->object ? e->use : 0;
}

int ObjectPool::SpawnedCount() const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.use != 0 && e.object; }));
}

int ObjectPool::AvailableCount(const std::shared_ptr<const Template>& prefab) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.use == 0 && e.object && e.prefab == prefab.get();
    }));
}

int ObjectPool::CreatedCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return bool(e.object); }));
}

void ObjectPool::LateUpdate() {
    if (!despawnDeadParticles) return;
    for (Entry& e : entries_) {
        // Copies without particle systems must be skipped: the search below would find nothing
        // alive and take them back in the first LateUpdate after their hand-out.
        if (e.use == 0 || !e.hasParticles || !e.object) continue;
        bool alive = false;
        for (const ParticleSystem* ps : e.object->GetComponentsInChildren<ParticleSystem>(true))
            if (ps->IsAlive()) {
                alive = true;
                break;
            }
        // One living system is enough to keep the whole copy out.
        if (!alive) Park(e);
    }
}

void ObjectPool::OnDestroy() {
    // Set before any copy is destroyed, so a Park during the teardown does not move a copy under
    // the pool's own transform.
    destroying_ = true;
    World& w = World::Current();
    for (Entry& e : entries_)
        if (GameObject* go = e.object.Get()) w.Destroy(go);
    entries_.clear();
}

}  // namespace vx::uikit
