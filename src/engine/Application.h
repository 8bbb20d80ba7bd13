#pragma once
// Application facts and requests: the data folder, version, device id, quitting, network
// reachability, the screen and the development-build flag.

#include <functional>
#include <string>

namespace vx::engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// What the player asked for on the command line; the game reads it (the lobby's autoplay,
// the room server address).
struct LaunchOptions {
    bool headless = true;
    bool realtime = false;
    bool autoplay = false;
    std::string room;      // HOST:PORT; empty: the embedded server
    std::string nickname;  // empty: keep the stored one
};

namespace Application {
LaunchOptions& launch();
// The persistent data folder; set once at start-up (created when missing).
const std::string& persistentDataPath();
void SetPersistentDataPath(std::string dir);
const std::string& version();
// The application's bundle identifier, as the platform's services know the game.
const std::string& identifier();
bool isDevelopmentBuild();
void SetDevelopmentBuild(bool on);
bool isMobilePlatform();
bool isHeadless();
void SetHeadless(bool on);
// Asks the loop to end after this frame; OnApplicationQuit follows on every component.
void Quit();
bool IsQuitRequested();
void ClearQuit();  // tests
// A stable id for this installation, made once and kept in <data dir>/device-id.
std::string deviceUniqueIdentifier();
// Decided by whoever knows the network (the room layer); defaults to reachable.
NetworkReachability internetReachability();
void SetReachabilityProbe(std::function<NetworkReachability()> probe);
// Logged (and handed to the window, when there is one, through the opener).
void OpenURL(const std::string& url);
void SetUrlOpener(std::function<void(const std::string&)> opener);
int systemMemorySize();  // megabytes
}  // namespace Application

namespace Screen {
int width();
int height();
void SetResolution(int w, int h);
// -1: never sleep; otherwise seconds. The window applies it.
extern int sleepTimeout;
inline constexpr int NeverSleep = -1;
}  // namespace Screen

namespace QualitySettings {
// 0 full-resolution textures, 1 half resolution. The window applies it.
extern int masterTextureLimit;
}

}  // namespace vx::engine
