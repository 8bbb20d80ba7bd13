#pragma once
// GameHandler: the application shell, one object from the first read of Instance() until the
// application ends (made from the resource template "GameHandler", kept across scene loads).
// It owns the save record and the preferences, hosts the purchase, rewarded-video and
// attribution managers, and changes scenes, at once or behind the loading screen.
//
// Creation step: register (a duplicate stops here and destroys itself), device settings,
// load the save file (none or unreadable: reset the save record and the preferences, both
// written), load the preferences (applies the sound switches), attach the three managers.
// Application-quit step: the session-length analytics event, then both records written.

#include <functional>
#include <memory>
#include <string>

#include "app/GameSettingsManager.h"
#include "app/Preference.h"
#include "app/SaveAsset.h"
#include "core/VexPersistentSingleton.h"
#include "engine/Template.h"

namespace Vexbrum {

class IAPManager;
class VideoAdsManager;
class AttributionManager;

class GameHandler : public VexScripts::VexPersistentSingleton<GameHandler> {
    VX_TYPE(GameHandler, vx::engine::Component)
public:
    std::shared_ptr<const vx::engine::Template> loadingCanvasTemplate;
    GameSettingsManager gameSettingsManager;
    std::shared_ptr<SaveAsset> playerData;
    Preference preference;
    vx::engine::Ref<IAPManager> iapManager;
    vx::engine::Ref<VideoAdsManager> videoAdsManager;
    vx::engine::Ref<AttributionManager> attributionManager;

    SaveAsset& PlayerData() { return *playerData; }
    // The Preference property (a member cannot share the class name in C++).
    Vexbrum::Preference& GetPreference() { return preference; }
    IAPManager* GetIAPManager() const { return iapManager.Get(); }
    VideoAdsManager* GetVideoAdsManager() const { return videoAdsManager.Get(); }
    AttributionManager* GetAttributionManager() const { return attributionManager.Get(); }

    // asynchronous false: the scene replaces the current one at the end of this frame;
    // true: the loading-screen sequence.
    void LoadScene(const std::string& sceneName, bool asynchronous);
    // A scene loaded as part of a room. The room layer installs the hook that holds back
    // network messages until the scene is loaded (SetNetworkSceneHook); without one this is
    // LoadScene.
    void LoadNetworkScene(const std::string& sceneName, bool asynchronous);
    void SavePlayerData();
    void SavePreferences();
    void QuitGame();

    // The room layer's preparation for a networked scene load: it records the room's scene,
    // holds back incoming messages, then calls `load` (which loads the scene as LoadScene
    // would) and lets the messages through once the scene is loaded.
    using NetworkSceneHook =
        std::function<void(const std::string& sceneName, bool asynchronous, std::function<void()> load)>;
    static void SetNetworkSceneHook(NetworkSceneHook hook);

    vx::engine::Routine LoadSceneWithLoadingScreen(std::string sceneName);

    void Awake() override;
    void OnApplicationQuit() override;

    static void Describe(vx::engine::Describer<GameHandler>& d);

private:
    static NetworkSceneHook& Hook();
};

}  // namespace Vexbrum
