#pragma once
// ObjectPool: a named pool that hands out ready copies of templates and takes them back, so
// effects and pop-up numbers that come and go many times a second are built once and reused.
//
// A copy is made the first time no spare copy of its template is at hand; after that a copy
// taken back waits, inactive, under the pool's own object until it is handed out again. Handing
// out activates the copy (its components get OnEnable again, which is where an effect plays and
// a number picks its animation) at the asked pose. Taking back deactivates it (OnDisable) and
// parks it under the pool. A copy whose particle systems have all died is taken back by itself
// in the pool's LateUpdate, so one-shot effects need no timer.
//
// Every hand-out is a new use of the copy with its own number: a delayed take-back names the use
// it meant, and does nothing if the copy was taken back and handed out again meanwhile.
//
// The pool owns its copies: destroying the pool's object destroys every copy, handed out or not.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace vx::engine {
class GameObject;
class Template;
class Transform;
}  // namespace vx::engine

namespace vx::uikit {

// Copies made when the pool wakes, so the first hand-outs cost nothing.
struct PoolPreload {
    VX_RECORD(PoolPreload)
public:
    std::shared_ptr<const engine::Template> prefab;
    int count = 0;
    static void Describe(engine::Describer<PoolPreload>& d);
};

class ObjectPool : public engine::Component {
    VX_TYPE(ObjectPool, engine::Component)
public:
    std::string poolName;              // the name Find looks up; may be shared by many pools
    std::vector<PoolPreload> preload;
    bool despawnDeadParticles = true;  // take back copies whose particle systems have died

    // The first active pool of that name in the current world, or nullptr.
    static ObjectPool* Find(std::string_view name);

    // A ready copy of `prefab`, active, at a world pose, under `parent` (nullptr: the scene's
    // root). nullptr (logged) when the template is missing or cannot be built.
    engine::GameObject* Spawn(const std::shared_ptr<const engine::Template>& prefab, const engine::Vector3& position,
                              const engine::Quaternion& rotation, engine::Transform* parent = nullptr);
    engine::GameObject* Spawn(const std::string& templateName, const engine::Vector3& position,
                              const engine::Quaternion& rotation, engine::Transform* parent = nullptr);
    // The same with a pose local to `parent`.
    engine::GameObject* SpawnLocal(const std::shared_ptr<const engine::Template>& prefab, engine::Transform* parent,
                                   const engine::Vector3& localPosition, const engine::Quaternion& localRotation);

    // Takes a handed-out copy back. False (nothing happens) for an object this pool did not
    // hand out, or one already taken back.
    bool Despawn(engine::GameObject* copy);
    // The same, only if the copy is still in the use `use` (see UseOf).
    bool Despawn(engine::GameObject* copy, std::uint64_t use);
    // Takes the copy back after `seconds` of game time, unless it was taken back (and maybe
    // handed out again) before. The timer belongs to the pool.
    void DespawnAfter(engine::GameObject* copy, float seconds);
    // Takes every handed-out copy back.
    void DespawnAll();

    bool IsSpawned(const engine::GameObject* copy) const;
    // The number of the copy's current use (each hand-out gets a new one); 0 when not out.
    std::uint64_t UseOf(const engine::GameObject* copy) const;
    int SpawnedCount() const;
    // Spare copies of a template waiting in the pool.
    int AvailableCount(const std::shared_ptr<const engine::Template>& prefab) const;
    // Copies ever built by this pool and still existing.
    int CreatedCount() const;

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

    static void Describe(engine::Describer<ObjectPool>& d);

private:
    struct Entry {
        engine::Ref<engine::GameObject> object;
        const engine::Template* prefab = nullptr;
        std::uint64_t use = 0;  // 0: waiting in the pool
        bool hasParticles = false;
    };
    Entry* Build(const std::shared_ptr<const engine::Template>& prefab, engine::Transform* parent,
                 const engine::Vector3& position, const engine::Quaternion& rotation);
    Entry* Take(const std::shared_ptr<const engine::Template>& prefab, engine::Transform* parent,
                const engine::Vector3& position, const engine::Quaternion& rotation);
    Entry* FindEntry(const engine::GameObject* copy);
    const Entry* FindEntry(const engine::GameObject* copy) const;
    void Park(Entry& e);
    engine::Routine DespawnLater(engine::Ref<engine::GameObject> copy, std::uint64_t use, float seconds);

    std::vector<Entry> entries_;
    std::vector<std::shared_ptr<const engine::Template>> prefabs_;  // kept alive for entries_
    std::uint64_t nextUse_ = 1;
    bool destroying_ = false;
};

}  // namespace vx::uikit
