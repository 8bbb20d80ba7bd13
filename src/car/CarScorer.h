#pragma once
// CarScorer: a car's points and coins during its life, on the peer that owns the car (copies
// of other peers' cars do not have it). Awards come from the car's hits (CarDamageInflictor)
// and from points pickups. Coins are banked into the local save record the moment they are
// earned, and the record's top score is raised as soon as the running score passes it; each
// change is written through the application shell at once.
//
// The coin ceiling is tested before an award, so the last award may pass it (480 + 100 gives
// 580, after which no coins are added). Points have no ceiling.

#include <cstdint>
#include <memory>

#include "car/CallbackList.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace Vexbrum {

class CarDamageInflictor;
class SaveAsset;

class CarScorer : public vx::engine::Component {
    VX_TYPE(CarScorer, vx::engine::Component)
public:
    std::int32_t coinCeilingAmount = 500;
    std::int32_t enemyHitPoints = 100;
    std::int32_t enemyHitCoins = 20;
    std::int32_t enemyDestroyedPoints = 500;
    std::int32_t enemyDestroyedCoins = 100;
    vx::engine::Ref<CarDamageInflictor> damageInflictor;
    // False for a computer-driven car: its coins and score are its own, never the local
    // player's save record.
    bool banksIntoSaveRecord = true;

    vx::engine::Event<int> onPointsAdded;  // the points of each award
    CallbackList<int> OnTotalPointsUpdated;
    CallbackList<int> OnTotalCoinsUpdated;

    std::int32_t score = 0;
    std::int32_t coins = 0;

    std::int32_t Score() const { return score; }
    std::int32_t Coins() const { return coins; }
    // The one award operation: `points` always, `coinAdditive` while under the ceiling.
    void AddPoints(int points, int coinAdditive);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(vx::engine::Describer<CarScorer>& d);

private:
    void OnEnemyDamaged();
    void OnEnemyKilled();
    void SaveRecord();
    SaveAsset* TakeSaveRecord();

    std::shared_ptr<SaveAsset> saveRecord_;
};

}  // namespace Vexbrum
