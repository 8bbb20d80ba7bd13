/*
 * Runs one peer's side of a match: it creates the player's car in an allocated garage, passes
 * score and coins on, shows the result after the car's death and, on the room's master, tops up
 * the cars with computer-driven ones. Garage numbers arrive through a single spawner event,
 * listened to by InitializePlayer at first and by InitializeAI while a computer-driven car is
 * requested. activeCarList follows the car messages and serves both the population count and the
 * choice of chase targets. Leaving and disconnecting both end in ReturnToLobby.
 */
#include "arena/GameManager.h"

#include <cstdio>

#include "app/DefaultKeys.h"
#include "app/FlavorTextsAsset.h"
#include "app/GameHandler.h"
#include "app/Scenes.h"
#include "analytics/AnalyticsEvent.h"
#include "analytics/AnalyticsEvents.h"
#include "analytics/AnalyticsKeys.h"
#include "arena/ArenaRandom.h"
#include "arena/Spawner.h"
#include "car/CarController.h"
#include "car/CarHealth.h"
#include "car/CarMovement.h"
#include "car/CarScorer.h"
#include "core/ComponentExtensions.h"
#include "core/GameMessages.h"
#include "core/VexMessaging.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "roomservice/Network.h"
#include "roomservice/NetworkView.h"
#include "presentation/CameraController.h"
#include "shop/Notification.h"
#include "shop/VideoAdsManager.h"

namespace Vexbrum {

using namespace vx::engine;
namespace Network = vx::room::Network;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessaging;

namespace {
constexpr const char* kErrorTitle = "Error!";
constexpr const char* kGameDisconnected = "Disconnected from the game. Please check your internet connection.";

// Null for a missing garage as well as for one without a collider, so callers test the result
// once.
Collider* GarageCollider(Transform* garage) { return garage ? garage->gameObject().GetComponent<Collider>() : nullptr; }

// Shows the rewarded video; false when there is no manager to show it.
bool ShowRewardedVideo(VideoAdsManager* ads, std::function<void(bool)> done) {
    if (!ads) return false;
    ads->ShowRewardedVideo(std::move(done));
    return true;
}
}  // namespace

VX_REGISTER(GameManager)

void GameManager::Describe(Describer<GameManager>& d) {
    d.Requires("Spawner");
    d.Field("cameraController", &GameManager::cameraController);
    d.Field("carSpawner", &GameManager::carSpawner);
    d.Field("aiNamesAsset", &GameManager::aiNamesAsset);
    d.Field("notificationTemplate", &GameManager::notificationTemplate);
    d.Field("gameBufferTime", &GameManager::gameBufferTime).Min(0);
    // Despite its name this is the number of seconds between two checks, not a rate; the minimum
    // keeps GameChecker from looping without a pause.
    d.Field("aiSpawnCheckFrequency", &GameManager::aiSpawnCheckFrequency).Min(0.1);
    d.Field("minimumPlayerCountNeeded", &GameManager::minimumPlayerCountNeeded).Range(0, 64);
    d.Field("aiAutoBraking", &GameManager::aiAutoBraking);
    d.Field("onUpdatePlayerScore", &GameManager::onUpdatePlayerScore);
    d.Field("onUpdatePlayerCoins", &GameManager::onUpdatePlayerCoins);
    d.Field("onShowResultScreen", &GameManager::onShowResultScreen);
    d.Field("onScoreboardAddPlayer", &GameManager::onScoreboardAddPlayer);
    d.Field("onScoreboardUpdateScore", &GameManager::onScoreboardUpdateScore);
    d.Field("onScoreboardRemovePlayer", &GameManager::onScoreboardRemovePlayer);
    d.Field("didLeftRoom", &GameManager::didLeftRoom).InspectOnly();
    d.Field("activeCarList", &GameManager::activeCarList).InspectOnly();
    d.Method("LeaveRoom", &GameManager::LeaveRoom);
    d.Method("ShowRewardedAds", &GameManager::ShowRewardedAds);
}

void GameManager::Awake() {
    VexScripts::ComponentExtensions::InitializeComponentVar(*this, carSpawner);
    // OnPlayerConnected reports later arrivals; players already in the room are put on the
    // scoreboard here, with the score they have published.
    for (const auto& p : Network::GetPlayerList()) {
        onScoreboardAddPlayer.Invoke(p.actor, p.nickname.empty() ? std::string(CarController::kNoName) : p.nickname);
        const vx::room::Value* score = p.FindProperty(kScoreProperty);
        const int32_t* value = score ? score->Get<int32_t>() : nullptr;
        // A score that is absent or is not a 32-bit int is shown as 0.
        onScoreboardUpdateScore.Invoke(p.actor, value ? *value : 0);
    }
    // Replaces whatever score the local player's property held before, so that this match starts
    // from 0 for the other peers too.
    Network::SetLocalPlayerProperties({{vx::room::TableKey(std::string(kScoreProperty)), vx::room::Value(int32_t{0})}});
}

void GameManager::Start() {
    if (!cameraController) cameraController = World::Current().FindObjectOfType<CameraController>();
    if (Network::IsMasterClient()) Debug::Log("match: this peer is the room's master");
    // The garage number comes back through OnEventSpawnIDAllocated, so InitializePlayer must be
    // listening by then; OnEnable adds it.
    if (Spawner* s = carSpawner.Get()) s->RequestSpawnIndex();
}

void GameManager::OnEnable() {
    VexMessaging::AddGlobalEventListener(GameMessages::EventOnCarInitialized,
                                         Callback<GameObject*>(this, &GameManager::OnCarInitialized));
    VexMessaging::AddGlobalEventListener(GameMessages::EventOnCarDestroyed,
                                         Callback<GameObject*>(this, &GameManager::OnCarDestroyed));
    VexMessaging::AddGlobalEventListener(GameMessages::EventOnAIAdded, Callback<int, std::string>(this, &GameManager::OnAIAdded));
    VexMessaging::AddGlobalEventListener(GameMessages::EventOnAIScoreUpdated,
                                         Callback<int, int>(this, &GameManager::OnAIScoreUpdated));
    VexMessaging::AddGlobalEventListener(GameMessages::EventOnAIRemoved, Callback<int>(this, &GameManager::OnAIRemoved));
    if (Spawner* s = carSpawner.Get()) s->OnEventSpawnIDAllocated.Add(Callback<int>(this, &GameManager::InitializePlayer));
}

void GameManager::OnDisable() {
    // Every registration made in OnEnable has its counterpart here with the same object and
    // method; a listener added there needs a removal here.
    VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnCarInitialized,
                                            Callback<GameObject*>(this, &GameManager::OnCarInitialized));
    VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnCarDestroyed,
                                            Callback<GameObject*>(this, &GameManager::OnCarDestroyed));
    VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnAIAdded,
                                            Callback<int, std::string>(this, &GameManager::OnAIAdded));
    VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnAIScoreUpdated,
                                            Callback<int, int>(this, &GameManager::OnAIScoreUpdated));
    VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnAIRemoved, Callback<int>(this, &GameManager::OnAIRemoved));
    if (Spawner* s = carSpawner.Get()) s->OnEventSpawnIDAllocated.Remove(Callback<int>(this, &GameManager::InitializePlayer));
}

void GameManager::OnApplicationQuit() {
    // Logged before disconnecting, while the peer is still in the room whose time the line
    // reports.
    if (Network::InRoom()) LogLeaving();
    Network::Disconnect();
}

void GameManager::LogLeaving() {
    char when[32];
    // Two decimals: a room time of 12.3456 is logged as 12.35. The size argument keeps longer text
    // within the buffer.
    std::snprintf(when, sizeof when, "%.2f", Network::Time());
    Debug::Log(std::string("match: leaving the room at room time ") + when);
}

// ---- cars ------------------------------------------------------------------------------

void GameManager::OnCarInitialized(GameObject* const& car) {
    if (!car) return;
    // A car announced twice is kept once; a second entry would count it double in LiveCarCount and
    // double its chance in GetRandomCar.
    for (const auto& c : activeCarList)
        if (c.Get() == car) return;
    activeCarList.emplace_back(car);
}

void GameManager::OnCarDestroyed(GameObject* const& car) {
    // Also clears out entries whose object is already gone.
    std::erase_if(activeCarList, [car](const Ref<GameObject>& c) { return !c || c.Get() == car; });
}

int GameManager::LiveCarCount() {
    // Dead references are dropped before counting, since a car can vanish without its message
    // having been handled. Counting may therefore shorten activeCarList: do not call this while
    // iterating over it.
    std::erase_if(activeCarList, [](const Ref<GameObject>& c) { return !c; });
    return static_cast<int>(activeCarList.size());
}

GameObject* GameManager::GetRandomCar() {
    if (LiveCarCount() == 0) return nullptr;
    // LiveCarCount has just pruned the list, so each index names an existing car. Range leaves out
    // its upper end: with 3 cars it draws 0, 1 or 2.
    return activeCarList[static_cast<size_t>(ArenaRandom::Range(0, static_cast<int>(activeCarList.size())))].Get();
}

// Holds the car in its garage for gameBufferTime, then lets it drive out; once out, the garage
// is solid and free again and `onLeft` runs.
void GameManager::ReleaseFromGarage(GameObject* car, int spawnIndex, std::function<void()> onLeft) {
    // Expects the caller to have turned the garage's collider off already; the listener below
    // turns it back on. The callbacks hold Refs, not plain pointers, because the car or the
    // manager may be gone by the time they run.
    CarMovement* movement = car->GetComponent<CarMovement>();
    if (!movement) return;
    Ref<CarMovement> m(movement);
    VexScripts::ComponentExtensions::ExecuteOnTimer(*this, gameBufferTime, [m] {
        if (CarMovement* mv = m.Get()) mv->bypassGroundContact = true;
    });
    Ref<GameManager> self(this);
    movement->OnEventCarLeftGarage.Add(Callback<>(movement, [self, m, spawnIndex, onLeft] {
        GameManager* me = self.Get();
        // Undone before the manager is looked at, so the car gets its normal ground contact back
        // even if the manager no longer exists.
        if (CarMovement* mv = m.Get()) mv->bypassGroundContact = false;
        if (!me) return;
        Spawner* spawner = me->carSpawner.Get();
        if (!spawner) return;
        // The garage is made solid before its number is released, because from then on the number
        // may be handed out for another car.
        if (Collider* c = GarageCollider(spawner->GetSpawnLocation(spawnIndex))) c->SetEnabled(true);
        spawner->ClearSpawnIndex(spawnIndex);
        if (onLeft) onLeft();
    }));
}

void GameManager::InitializePlayer(int spawnIndex) {
    Spawner* spawner = carSpawner.Get();
    Transform* location = spawner ? spawner->GetSpawnLocation(spawnIndex) : nullptr;
    if (!location) {
        Debug::LogError(gameObject().GetName() + ": no garage " + std::to_string(spawnIndex) + " for the player's car");
        return;
    }
    // The default car stands in when there is no shell to ask for the player's choice.
    std::string carId = DefaultKeys::CarID;
    if (GameHandler* shell = GameHandler::Instance()) carId = shell->GetPreference().selectedCarID;
    if (!spawner->FindSpawnObject(carId)) {
        Debug::LogWarning("the selected car '" + carId + "' has no car template; the match uses the default car '" +
                          DefaultKeys::CarID + "'");
        carId = DefaultKeys::CarID;
    }
    // Turned off before the car is created inside the garage, so that the car does not start in
    // contact with a solid collider.
    if (Collider* c = GarageCollider(location)) c->SetEnabled(false);
    GameObject* car = spawner->InstantiateNetworkObject(carId, *location);
    if (!car) {
        Debug::LogError(gameObject().GetName() + ": the car '" + carId + "' could not be created");
        return;
    }
    localCar_ = car;
    Ref<GameManager> self(this);
    // The population check starts once the player's own car is out. By then InitializePlayer has
    // had its garage number, so SpawnAI can take it off the allocation event.
    ReleaseFromGarage(car, spawnIndex, [self] {
        if (GameManager* me = self.Get(); me && Network::IsMasterClient()) me->StartGameChecker();
    });
    if (CarHealth* health = car->GetComponent<CarHealth>())
        health->OnDeath.Add(Callback<>(this, &GameManager::EndPlayerMatch));
    // Follow, boost and hit shakes, and following off when the car dies.
    if (CameraController* camera = cameraController.Get()) camera->WireLocalCar(car);
    if (CarScorer* scorer = car->GetComponent<CarScorer>()) {
        scorer->OnTotalPointsUpdated.Add(Callback<int>(this, [self](const int& score) {
            GameManager* me = self.Get();
            if (!me) return;
            // EndPlayerMatch has already copied the score by then, so a later award has to update
            // the copy that the result screen reads.
            if (me->matchEnded_) me->finalScore_ = score;  // an award in the frame of the death
            me->onUpdatePlayerScore.Invoke(score);
            // Publishes the score to the room; other peers receive it in OnPlayerPropertiesChanged
            // and update their scoreboards.
            Network::SetLocalPlayerProperties({{vx::room::TableKey(std::string(kScoreProperty)), vx::room::Value(int32_t{score})}});
        }));
        scorer->OnTotalCoinsUpdated.Add(Callback<int>(this, [self](const int& coins) {
            GameManager* me = self.Get();
            if (!me) return;
            // The same late update as for the score. Coins are passed to the local display only
            // and are not published as a player property.
            if (me->matchEnded_) me->matchCoins_ = coins;
            me->onUpdatePlayerCoins.Invoke(coins);
        }));
    }
}

// ---- end of the player's match ---------------------------------------------------------

int GameManager::TopScore() {
    GameHandler* shell = GameHandler::Instance();
    // The stored score is a double; the cast drops its fraction, so 99.9 is shown as 99. Without a
    // shell or a save record the top score is 0.
    return shell && shell->playerData ? static_cast<int>(shell->PlayerData().TopScore()) : 0;
}

void GameManager::EndPlayerMatch() {
    // A second death report would otherwise start another result routine and log the match twice.
    if (matchEnded_) return;
    matchEnded_ = true;
    GameObject* car = localCar_.Get();
    // The totals are read before the car is destroyed, because they live in the car's scorer.
    if (CarScorer* scorer = car ? car->GetComponent<CarScorer>() : nullptr) {
        finalScore_ = scorer->Score();
        matchCoins_ = scorer->Coins();
    }
    if (car) Network::Destroy(car);
    // The routine reads finalScore_ and matchCoins_ after its delay, not now, so awards that come
    // in meanwhile are still shown.
    StartRoutine(ShowResultLater());
    // (an award in the same frame as the death still counts: the car goes at the frame's end)
    VexScripts::Analytics::AnalyticsEvent(VexScripts::Analytics::AnalyticsEvents::UserGameData)
        .AddParameter(VexScripts::Analytics::AnalyticsKeys::GameScore, int32_t{finalScore_})
        .AddParameter(VexScripts::Analytics::AnalyticsKeys::GameCoins, int32_t{matchCoins_})
        .LogEvent();
}

Routine GameManager::ShowResultLater() {
    co_await Wait::Seconds(kResultScreenDelay);
    // Copied into locals so that the offer below pays and shows the same numbers as this result
    // screen.
    const int finalScore = finalScore_;
    const int coins = matchCoins_;
    const int top = TopScore();
    onShowResultScreen.Invoke(finalScore, top, coins);
    Ref<GameManager> self(this);
    // The offer is opened here; until then ShowRewardedAds finds it empty and does nothing. The
    // match's coins are paid again only if the video reports success and this manager still
    // exists.
    OnShowVideoAds = [self, finalScore, top, coins] {
        GameHandler* shell = GameHandler::Instance();
        VideoAdsManager* ads = shell ? shell->GetVideoAdsManager() : nullptr;
        const bool shown = ShowRewardedVideo(ads, [self, finalScore, top, coins](bool success) {
            if (GameManager* me = self.Get(); me && success) me->PayRewardedVideo(finalScore, top, coins);
        });
        if (!shown) Debug::LogWarning("match: no rewarded video can be shown");
    };
}

void GameManager::ShowRewardedAds() {
    if (!OnShowVideoAds) return;
    // The offer is taken out before it runs, so a second press during the video starts nothing.
    // Clearing it after the call could erase the new offer that PayRewardedVideo opens when a save
    // fails. The explicit nullptr is needed because a moved-from std::function is not guaranteed
    // to be empty.
    auto offer = std::move(OnShowVideoAds);
    OnShowVideoAds = nullptr;
    offer();
}

// The match's coins once more, saved at once. A save that fails is reported and undone, and
// the offer is opened again: nothing was paid.
void GameManager::PayRewardedVideo(int finalScore, int topScore, int coins) {
    GameHandler* shell = GameHandler::Instance();
    if (!shell || !shell->playerData) return;
    SaveAsset& record = shell->PlayerData();
    // Kept for the undo. With 500 coins stored and 30 from the match, the record goes to 530, and
    // back to 500 if the write fails.
    const int32_t before = record.Coins();
    record.SetCoins(before + coins);
    shell->SavePlayerData();
    // Tells how the save just above went, so it must be read before anything else writes the
    // record.
    if (record.lastWriteFailed()) {
        record.SetCoins(before);
        Debug::LogError("the rewarded video's " + std::to_string(coins) +
                        " coins could not be saved; nothing was paid and the offer stays open");
        Ref<GameManager> self(this);
        // ShowRewardedAds emptied the offer when it started the video; this puts an equal one back
        // with the same numbers, so the player can try again.
        OnShowVideoAds = [self, finalScore, topScore, coins] {
            GameHandler* sh = GameHandler::Instance();
            ShowRewardedVideo(sh ? sh->GetVideoAdsManager() : nullptr, [self, finalScore, topScore, coins](bool success) {
                if (GameManager* me = self.Get(); me && success) me->PayRewardedVideo(finalScore, topScore, coins);
            });
        };
        return;
    }
    Debug::Log("rewarded video: " + std::to_string(coins) + " more coins, " + std::to_string(record.Coins()) + " in all");
    // Shows the match's coins with the bonus included: 30 collected become 60 on the screen, while
    // the record grew by 30 in this call.
    onShowResultScreen.Invoke(finalScore, topScore, coins * 2);
}

// ---- the master's population -----------------------------------------------------------

void GameManager::StartGameChecker() {
    // Reached both when the player's car leaves its garage and when this peer becomes master; two
    // loops would ask for cars twice as often.
    if (checker_.IsRunning()) return;
    checker_ = StartRoutine(GameChecker());
}

Routine GameManager::GameChecker() {
    // The loop does not end when mastership is lost: it goes on waiting and spawns nothing until
    // this peer is master again.
    while (true) {
        co_await Wait::Seconds(aiSpawnCheckFrequency);
        // At most one car is requested per check. With a minimum of 4 and 2 live cars, at least
        // two checks are needed to fill up.
        if (Network::IsMasterClient() && LiveCarCount() < minimumPlayerCountNeeded) SpawnAI();
    }
}

void GameManager::SpawnAI() {
    Spawner* spawner = carSpawner.Get();
    // The allocation event carries only a garage number, not who asked for it, so a second request
    // must wait until InitializeAI has answered the first.
    if (!spawner || aiRequestPending_) return;  // one computer-driven car at a time
    aiRequestPending_ = true;
    // Otherwise the number meant for the computer-driven car would also reach InitializePlayer and
    // create another car for the player.
    spawner->OnEventSpawnIDAllocated.Remove(Callback<int>(this, &GameManager::InitializePlayer));
    // The listener can still be registered here, because OnMasterClientSwitched clears
    // aiRequestPending_ without removing it. Added twice, it would run twice for one garage
    // number.
    if (!spawner->OnEventSpawnIDAllocated.Contains(Callback<int>(this, &GameManager::InitializeAI)))
        spawner->OnEventSpawnIDAllocated.Add(Callback<int>(this, &GameManager::InitializeAI));
    spawner->RequestSpawnIndex();
}

void GameManager::InitializeAI(int spawnIndex) {
    Spawner* spawner = carSpawner.Get();
    if (!spawner) return;
    spawner->OnEventSpawnIDAllocated.Remove(Callback<int>(this, &GameManager::InitializeAI));
    // The listener and the flag are cleared before the early returns below, so a failed attempt
    // does not block the request of a later check.
    aiRequestPending_ = false;
    Transform* location = spawner->GetSpawnLocation(spawnIndex);
    if (!location) return;
    if (Collider* c = GarageCollider(location)) c->SetEnabled(false);
    GameObject* car = spawner->InstantiateRandomNetworkSceneObject(*location);
    if (!car) {
        Debug::LogError(gameObject().GetName() + ": no computer-driven car could be created");
        spawner->ClearSpawnIndex(spawnIndex);
        return;
    }
    Ref<GameObject> carRef(car);
    Ref<GameManager> self(this);
    if (CarHealth* health = car->GetComponent<CarHealth>())
        health->OnDeath.Add(Callback<>(car, [carRef] {
            // Mastership is tested when the car dies, not when it is created: it may have moved to
            // another peer, which then removes the car.
            if (GameObject* c = carRef.Get(); c && Network::IsMasterClient()) Network::Destroy(c);
        }));
    ReleaseFromGarage(car, spawnIndex, [self, carRef] {
        GameManager* me = self.Get();
        if (!me) return;
        // Next frame: the movement finishes its own leaving of the garage before the autopilot
        // turns it off.
        VexScripts::ComponentExtensions::ExecuteOnTimer(*me, 0, [self, carRef] {
            GameManager* m = self.Get();
            GameObject* c = carRef.Get();
            CarController* controller = c ? c->GetComponent<CarController>() : nullptr;
            // Looked up and tested again because a frame has passed: the car may be gone or
            // another peer may be master.
            if (!m || !controller || !Network::IsMasterClient()) return;
            const std::string name = m->aiNamesAsset ? m->aiNamesAsset->GetRandomFlavorText() : std::string();
            m->PrepareChaseAgent(*c);
            // The autopilot gets a function, not a fixed target, so it can ask for another car
            // later. The function returns null when the manager is gone or no car is left.
            controller->SetAutoPilot(name.empty() ? std::string(CarController::kNoName) : name,
                                     [self] { GameManager* g = self.Get(); return g ? g->GetRandomCar() : nullptr; });
        });
    });
}

// A computer-driven car rams its target at speed instead of braking to a stop beside it (which
// could leave two cars resting against each other for good, neither dealing damage).
void GameManager::PrepareChaseAgent(GameObject& car) const {
    NavMeshAgent* agent = car.GetComponent<NavMeshAgent>();
    if (!agent) {
        agent = car.AddComponent<NavMeshAgent>();
        agent->SetEnabled(false);  // the autopilot turns it on
    }
    // Set on an agent that the car already had as well, so both kinds of car chase alike.
    agent->autoBraking = aiAutoBraking;
}

// The previous master drove the room's cars and removed them when they died; from now on this
// peer does.
void GameManager::TakeOverRoomCars() {
    Ref<GameManager> self(this);
    // Loops over a copy, since car messages handled during the takeover may change activeCarList
    // and invalidate an iteration over it.
    for (const auto& ref : std::vector<Ref<GameObject>>(activeCarList)) {
        GameObject* car = ref.Get();
        if (!car) continue;
        auto* view = car->GetComponent<vx::room::NetworkView>();
        auto* controller = car->GetComponent<CarController>();
        auto* health = car->GetComponent<CarHealth>();
        // Leaves out players' cars, which are not owned by the room, as well as dead cars and
        // those this peer already drives; the last would otherwise get a second death listener.
        if (!view || !view->IsRoomOwned() || !controller || (health && health->isDead) || controller->IsAutoPilotRunning())
            continue;
        Ref<GameObject> carRef(car);
        if (health)
            health->OnDeath.Add(Callback<>(car, [carRef] {
                if (GameObject* c = carRef.Get(); c && Network::IsMasterClient()) Network::Destroy(c);
            }));
        PrepareChaseAgent(*car);
        // Passes only the target function; unlike SetAutoPilot in InitializeAI, no new name is
        // drawn for the car.
        controller->TakeOverAutoPilot([self] { GameManager* m = self.Get(); return m ? m->GetRandomCar() : nullptr; });
        Debug::Log("took over the computer-driven car " + car->GetName() + " (view " + std::to_string(view->GetViewId()) + ")");
    }
}

// ---- scoreboard events -----------------------------------------------------------------

void GameManager::OnAIAdded(const int& id, const std::string& name) { onScoreboardAddPlayer.Invoke(id, name); }
// The id takes the place that a player's actor number has in the same event, so the two must not
// overlap.
void GameManager::OnAIScoreUpdated(const int& id, const int& score) { onScoreboardUpdateScore.Invoke(id, score); }
void GameManager::OnAIRemoved(const int& id) { onScoreboardRemovePlayer.Invoke(id); }

void GameManager::OnPlayerConnected(const vx::room::NetworkPlayer& player) {
    // Adds the name only; the score follows through OnPlayerPropertiesChanged once the player
    // publishes it.
    onScoreboardAddPlayer.Invoke(player.actor, player.nickname.empty() ? std::string(CarController::kNoName) : player.nickname);
}

void GameManager::OnPlayerDisconnected(const vx::room::NetworkPlayer& player) { onScoreboardRemovePlayer.Invoke(player.actor); }

void GameManager::OnMasterClientSwitched(const vx::room::NetworkPlayer& newMaster) {
    if (!newMaster.isLocal && !Network::IsMasterClient()) return;
    Debug::Log("match: this peer is the room's master now");
    // A request left over from an earlier time as master may never be answered; left set, the flag
    // would make SpawnAI return at every check.
    aiRequestPending_ = false;
    // The cars already in the room get a driver before the checker starts asking for more.
    TakeOverRoomCars();
    StartGameChecker();
}

void GameManager::OnPlayerPropertiesChanged(const vx::room::NetworkPlayer& player, const vx::room::Table& changes) {
    auto it = changes.find(vx::room::TableKey(std::string(kScoreProperty)));
    // `changes` may hold other properties only; the scoreboard then stays as it is.
    if (it == changes.end()) return;
    const int32_t* score = it->second.Get<int32_t>();
    // A value of the wrong type is dropped, and the scoreboard keeps the last score it was given.
    if (!score) {
        Debug::LogWarning(gameObject().GetName() + ": ignored a \"score\" of player " + std::to_string(player.actor) +
                          " that is not a 32-bit int");
        return;
    }
    onScoreboardUpdateScore.Invoke(player.actor, *score);
}

// ---- leaving ---------------------------------------------------------------------------

void GameManager::LeaveRoom() {
    // Set before leaving, so that ReturnToLobby can tell a chosen exit from a lost connection and
    // shows no error.
    didLeftRoom = true;
    LogLeaving();
    // When the request is accepted, OnLeftRoom brings the player back; when it is refused, no such
    // call is to be waited for.
    if (!Network::LeaveRoom()) ReturnToLobby();
}

void GameManager::OnLeftRoom() { ReturnToLobby(); }

void GameManager::OnDisconnected(const vx::room::DisconnectInfo&) { ReturnToLobby(); }

void GameManager::ReturnToLobby() {
    // Several paths lead here, and more than one may run for the same exit; the first loads the
    // lobby and the others do nothing.
    if (leaving_) return;
    leaving_ = true;
    if (!didLeftRoom) {
        GameObject* dialog = notificationTemplate ? World::Current().Instantiate(*notificationTemplate) : nullptr;
        if (Notification* n = dialog ? dialog->GetComponentInChildren<Notification>(true) : nullptr) {
            // The dialog's root is kept across the scene load; otherwise the message would
            // disappear together with the match scene.
            DontDestroyOnLoad(&dialog->transform().root()->gameObject());
            n->Show(kErrorTitle, kGameDisconnected, nullptr);
        }
        // Logged even when there is no dialog template, so the reason for the return is still on
        // record.
        Debug::LogWarning(std::string("match: ") + kGameDisconnected);
    }
    // The lobby is loaded directly from the world when no shell exists to do it.
    if (GameHandler* shell = GameHandler::Instance())
        shell->LoadScene(Scenes::Lobby, false);
    else
        World::Current().LoadScene(Scenes::Lobby);
}

}  // namespace Vexbrum
