/*
 * Turns the hits and kills reported by the car's damage inflictor into points and coins, and banks
 * coins and top score in the save record when banksIntoSaveRecord is set. Both events end in
 * AddPoints, which updates the running totals, raises the update events and saves. The record is
 * fetched on demand and then kept, so either Start or an earlier award may be the one to find it.
 */
#include "car/CarScorer.h"

#include "app/GameHandler.h"
#include "app/SaveAsset.h"
#include "car/CarDamageInflictor.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;

VX_REGISTER(CarScorer)

void CarScorer::Describe(Describer<CarScorer>& d) {
    d.Field("coinCeilingAmount", &CarScorer::coinCeilingAmount).Min(0);
    d.Field("enemyHitPoints", &CarScorer::enemyHitPoints).Min(0);
    d.Field("enemyHitCoins", &CarScorer::enemyHitCoins).Min(0);
    d.Field("enemyDestroyedPoints", &CarScorer::enemyDestroyedPoints).Min(0);
    d.Field("enemyDestroyedCoins", &CarScorer::enemyDestroyedCoins).Min(0);
    d.Field("damageInflictor", &CarScorer::damageInflictor);
    d.Field("onPointsAdded", &CarScorer::onPointsAdded);
    d.Field("score", &CarScorer::score).InspectOnly();
    d.Field("coins", &CarScorer::coins).InspectOnly();
    d.Field("banksIntoSaveRecord", &CarScorer::banksIntoSaveRecord).InspectOnly();
}

void CarScorer::Awake() {
    if (!damageInflictor) damageInflictor = GetComponent<CarDamageInflictor>();
}

// The shell may have to be made on first use, which instantiates its template: not from inside
// the instantiation of this car (Awake), but once the car is built.
void CarScorer::Start() { TakeSaveRecord(); }

// Once found, the record is kept; while it is missing, each call looks again and logs the error
// again.
SaveAsset* CarScorer::TakeSaveRecord() {
    if (!saveRecord_) {
        if (GameHandler* shell = GameHandler::Instance()) saveRecord_ = shell->playerData;
        if (!saveRecord_) Debug::LogError(gameObject().GetName() + ": no save record; this car's coins are not banked");
    }
    return saveRecord_.get();
}

// Relies on Awake having filled damageInflictor; without one nothing is subscribed, and hits and
// kills score nothing.
void CarScorer::OnEnable() {
    if (CarDamageInflictor* d = damageInflictor.Get()) {
        d->OnEnemyDamaged.Add(Callback<>(this, &CarScorer::OnEnemyDamaged));
        d->OnEnemyKilled.Add(Callback<>(this, &CarScorer::OnEnemyKilled));
    }
}

void CarScorer::OnDisable() {
    if (CarDamageInflictor* d = damageInflictor.Get()) {
        d->OnEnemyDamaged.Remove(Callback<>(this, &CarScorer::OnEnemyDamaged));
        d->OnEnemyKilled.Remove(Callback<>(this, &CarScorer::OnEnemyKilled));
    }
}

void CarScorer::OnEnemyDamaged() { AddPoints(enemyHitPoints, enemyHitCoins); }
void CarScorer::OnEnemyKilled() { AddPoints(enemyDestroyedPoints, enemyDestroyedCoins); }

// The shell's save operation writes its record, which is the one this scorer banks into.
void CarScorer::SaveRecord() {
    if (GameHandler* shell = GameHandler::Instance()) shell->SavePlayerData();
}

void CarScorer::AddPoints(int points, int coinAdditive) {
    SaveAsset* record = banksIntoSaveRecord ? TakeSaveRecord() : nullptr;  // an award before the first frame
    score += points;
    // The ceiling is tested before adding, so the award that crosses it counts in full: with a
    // ceiling of 100 and 95 coins, an award of 10 gives 105, and later ones add none. Points have
    // no ceiling.
    if (coins < coinCeilingAmount) {
        coins += coinAdditive;
        if (record) {
            record->SetCoins(record->Coins() + coinAdditive);
            SaveRecord();
        }
    }
    onPointsAdded.Invoke(points);
    OnTotalPointsUpdated.Invoke(score);
    OnTotalCoinsUpdated.Invoke(coins);
    // Only a strictly higher score is stored, so a tie writes nothing.
    if (record && record->TopScore() < static_cast<double>(score)) {
        record->SetTopScore(static_cast<double>(score));
        SaveRecord();
    }
}

}  // namespace Vexbrum
