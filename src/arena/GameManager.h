#pragma once
// GameManager: runs the match on each peer of the room (the arena scene "Game").
//
// Every peer: seeds the scoreboard with the room's players and sets its own "score" property
// to 0; asks the spawner for a garage on its first frame and creates the local car there,
// owned by this peer; releases it after `gameBufferTime` seconds (it drives out, frees the
// garage); forwards the car's score and coins to the match display and its score to the room;
// keeps the scoreboard told about players (room events) and computer-driven cars (global
// events of the autopilot). When the local car dies: the car is removed from the room, the
// result screen follows 2 seconds later, the match's analytics event is sent, and a rewarded
// video can pay the match's coins a second time, once.
//
// The room master also keeps the arena populated (GameChecker): every
// `aiSpawnCheckFrequency` seconds, from when its own car leaves its garage or it becomes
// master, it adds one computer-driven car (random template, random name) while fewer than
// `minimumPlayerCountNeeded` cars are alive. The autopilot of such a car chases a random live
// car (GetRandomCar). When the master role moves, the new master takes over every live
// room-owned car (its autopilot and its removal on death), so the room stays playable.
//
// Leaving: LeaveRoom returns to "Lobby" quietly; losing the room (disconnection) returns there
// with the "Disconnected" notification.
//
// Bad input: a "score" property that is not a 32-bit int is logged and ignored; a selected
// car id that no spawner entry has falls back to the default car with a warning.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "roomservice/NetworkCallbacks.h"

namespace vx::engine {
class Template;
}

namespace Vexbrum {

class Spawner;
class CameraController;
class FlavorTextsAsset;
class CarScorer;
class CarHealth;

class GameManager : public vx::engine::Component, public vx::room::NetworkCallbacks {
    VX_TYPE(GameManager, vx::engine::Component)
public:
    static constexpr double kResultScreenDelay = 2.0;  // seconds from the local car's death
    static constexpr const char* kScoreProperty = "score";

    vx::engine::Ref<CameraController> cameraController;  // optional; the scene's one when unset
    vx::engine::Ref<Spawner> carSpawner;
    std::shared_ptr<FlavorTextsAsset> aiNamesAsset;
    std::shared_ptr<const vx::engine::Template> notificationTemplate;
    float gameBufferTime = 3;
    float aiSpawnCheckFrequency = 5;
    int minimumPlayerCountNeeded = 2;
    bool aiAutoBraking = false;  // computer-driven cars brake when they reach their target

    vx::engine::Event<int> onUpdatePlayerScore;
    vx::engine::Event<int> onUpdatePlayerCoins;
    vx::engine::Event<int, int, int> onShowResultScreen;  // final score, top score, coins
    vx::engine::Event<int, std::string> onScoreboardAddPlayer;
    vx::engine::Event<int, int> onScoreboardUpdateScore;
    vx::engine::Event<int> onScoreboardRemovePlayer;

    bool didLeftRoom = false;
    std::vector<vx::engine::Ref<vx::engine::GameObject>> activeCarList;  // live cars, in order of announcement
    std::function<void()> OnShowVideoAds;  // the rewarded-video offer; set when the match ends

    void LeaveRoom();
    void ShowRewardedAds();
    void SpawnAI();
    void InitializePlayer(int spawnIndex);
    void InitializeAI(int spawnIndex);
    vx::engine::GameObject* GetRandomCar();
    int LiveCarCount();

    // The local player's car while it lives; its final figures once the match has ended.
    vx::engine::GameObject* LocalCar() const { return localCar_.Get(); }
    bool MatchEnded() const { return matchEnded_; }
    int FinalScore() const { return finalScore_; }
    int MatchCoins() const { return matchCoins_; }
    bool IsCheckingPopulation() const { return checker_.IsRunning(); }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationQuit() override;

    void OnPlayerConnected(const vx::room::NetworkPlayer& player) override;
    void OnPlayerDisconnected(const vx::room::NetworkPlayer& player) override;
    void OnMasterClientSwitched(const vx::room::NetworkPlayer& newMaster) override;
    void OnPlayerPropertiesChanged(const vx::room::NetworkPlayer& player, const vx::room::Table& changes) override;
    void OnLeftRoom() override;
    void OnDisconnected(const vx::room::DisconnectInfo& info) override;

    static void Describe(vx::engine::Describer<GameManager>& d);

private:
    vx::engine::Routine GameChecker();
    vx::engine::Routine ShowResultLater();
    void StartGameChecker();
    void EndPlayerMatch();
    void PayRewardedVideo(int finalScore, int topScore, int coins);
    void ReleaseFromGarage(vx::engine::GameObject* car, int spawnIndex, std::function<void()> onLeft);
    void TakeOverRoomCars();
    void PrepareChaseAgent(vx::engine::GameObject& car) const;
    void ReturnToLobby();
    void LogLeaving();
    static int TopScore();

    void OnCarInitialized(vx::engine::GameObject* const& car);
    void OnCarDestroyed(vx::engine::GameObject* const& car);
    void OnAIAdded(const int& id, const std::string& name);
    void OnAIScoreUpdated(const int& id, const int& score);
    void OnAIRemoved(const int& id);

    vx::engine::Ref<vx::engine::GameObject> localCar_;
    vx::engine::RoutineHandle checker_;
    bool aiRequestPending_ = false;
    bool matchEnded_ = false;
    bool leaving_ = false;
    int finalScore_ = 0;
    int matchCoins_ = 0;
};

}  // namespace Vexbrum
