/*
 * Runs the application from start to quit around one surviving object. Awake loads both records
 * and attaches the managers, and OnApplicationQuit writes the records back. Scene changes go
 * through LoadScene or, for rooms, through an optional hook that is handed a callback into it. The
 * loading-screen sequence is a routine started on this object, so it can carry on while the old
 * scene is replaced.
 */
#include "app/GameHandler.h"

#include "analytics/AnalyticsEvent.h"
#include "analytics/AnalyticsEvents.h"
#include "analytics/AnalyticsKeys.h"
#include "analytics/AttributionManager.h"
#include "app/LoadingScreenController.h"
#include "core/ComponentExtensions.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "shop/IAPManager.h"
#include "shop/VideoAdsManager.h"

namespace Vexbrum {

using namespace vx::engine;
namespace CE = VexScripts::ComponentExtensions;

VX_REGISTER(GameHandler)

void GameHandler::Describe(Describer<GameHandler>& d) {
    d.Field("loadingCanvasTemplate", &GameHandler::loadingCanvasTemplate);
    d.Field("gameSettingsManager", &GameHandler::gameSettingsManager);
    d.Field("playerData", &GameHandler::playerData);
    d.Field("preference", &GameHandler::preference).InspectOnly();
    d.Field("iapManager", &GameHandler::iapManager);
    d.Field("videoAdsManager", &GameHandler::videoAdsManager);
    d.Field("attributionManager", &GameHandler::attributionManager);
    d.Method("QuitGame", &GameHandler::QuitGame);
    d.Method("SavePlayerData", &GameHandler::SavePlayerData);
    d.Method("SavePreferences", &GameHandler::SavePreferences);
}

// The hook is a function-local static, so it exists from the first use, whichever caller comes
// first. It is empty until one is installed.
GameHandler::NetworkSceneHook& GameHandler::Hook() {
    static NetworkSceneHook hook;
    return hook;
}

void GameHandler::SetNetworkSceneHook(NetworkSceneHook hook) { Hook() = std::move(hook); }

void GameHandler::Awake() {
    // The base step settles which copy is registered, so it must come before the test below.
    // Without the early return a duplicate would load, and perhaps reset, the same records.
    VexPersistentSingleton::Awake();
    if (!IsRegisteredInstance()) return;  // a duplicate: it is destroyed at the end of the frame

    gameSettingsManager.InitializeSettings();

    // After this block playerData is not null, which PlayerData() relies on: it dereferences the
    // pointer without a test.
    if (!playerData) {
        // A shell made without its template still keeps a save record.
        playerData = std::make_shared<SaveAsset>();
        playerData->SetName("PlayerData");
        playerData->OnEnable();
    }
    // Both records are reset together when the save cannot be loaded. Resetting the preferences
    // also stores them, so the LoadPreferences call below finds the key and applies the switches.
    if (!playerData->LoadFromFile()) {
        playerData->Reset(*this);
        preference.Reset();
    }
    preference.LoadPreferences();

    // Attached last, so a manager finds both records already loaded.
    iapManager.Reset(CE::AddOrGetComponent<IAPManager>(*this));
    videoAdsManager.Reset(CE::AddOrGetComponent<VideoAdsManager>(*this));
    attributionManager.Reset(CE::AddOrGetComponent<AttributionManager>(*this));
}

void GameHandler::OnApplicationQuit() {
    VexPersistentSingleton::OnApplicationQuit();
    // A duplicate still alive at quit must not log a second session or write its own records over
    // the real ones.
    if (!IsRegisteredInstance()) return;
    VexScripts::Analytics::AnalyticsEvent session(VexScripts::Analytics::AnalyticsEvents::UserSessionLength);
    session.AddParameter(VexScripts::Analytics::AnalyticsKeys::SessionLength,
                         static_cast<float>(Time::realtimeSinceStartup()));
    session.LogEvent();
    SavePlayerData();
    SavePreferences();
}

void GameHandler::LoadScene(const std::string& sceneName, bool asynchronous) {
    if (!asynchronous) {
        World::Current().LoadScene(sceneName);
        return;
    }
    StartRoutine(LoadSceneWithLoadingScreen(sceneName));
}

void GameHandler::LoadNetworkScene(const std::string& sceneName, bool asynchronous) {
    // The hook may keep the callback and run it later, so it holds a Ref and tests it instead of
    // capturing this. The name is captured by value for the same reason.
    Ref<GameHandler> self(this);
    auto load = [self, sceneName, asynchronous] {
        if (GameHandler* h = self.Get()) h->LoadScene(sceneName, asynchronous);
    };
    // With a hook installed, nothing is loaded here; the scene loads only when the hook calls
    // load.
    if (Hook()) Hook()(sceneName, asynchronous, load);
    else load();
}

void GameHandler::SavePlayerData() {
    if (playerData) playerData->Save(*this);
}

void GameHandler::SavePreferences() { preference.UpdatePreferences(); }

void GameHandler::QuitGame() { Application::Quit(); }

// The name is taken by value because the routine outlives the call that starts it; a reference
// could dangle after the first suspension.
Routine GameHandler::LoadSceneWithLoadingScreen(std::string sceneName) {
    World& world = World::Current();
    Ref<GameObject> canvas;
    LoadingScreenController* controller = nullptr;
    if (loadingCanvasTemplate) {
        canvas.Reset(world.Instantiate(*loadingCanvasTemplate));
        if (canvas) controller = canvas->GetComponent<LoadingScreenController>();
    }
    if (!controller) Debug::LogError("[" + gameObject().GetName() + "] loading screen controller not found.");
    // The canvas and its controller can be destroyed while the routine is suspended, so both are
    // held as Refs and tested again before each use.
    Ref<LoadingScreenController> ctl(controller);

    if (ctl) co_await ctl->FadeIn();
    // Without a controller the scene still loads, only without the fades.
    if (canvas) DontDestroyOnLoad(canvas.Get());
    // The canvas has to be marked to survive before this load begins, or it would go with the old
    // scene. Holding op here keeps the operation alive for the raw pointer that the wait's lambda
    // captures.
    const std::shared_ptr<AsyncOperation> op = world.LoadSceneAsync(sceneName);
    // A named wait: a temporary holding a capturing lambda inside co_await is not safe with
    // every compiler this builds on.
    const AsyncOperation* loading = op.get();
    Wait::Until loaded([loading] { return loading->isDone; });
    co_await loaded;
    // A failed load is only logged; the fade-out and the canvas's removal still follow, so the
    // player is not left behind the overlay.
    if (op->failed) Debug::LogError("loading screen: scene '" + sceneName + "' did not load: " + op->error);
    if (ctl) co_await ctl->FadeOut();
    if (canvas) Destroy(canvas.Get());
}

}  // namespace Vexbrum
