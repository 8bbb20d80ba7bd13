/*
 * Keeps the process-wide settings in one AppState that the free functions read and change. Nothing
 * here locks it, so callers must not change it from several threads at once. The network probe and
 * the URL opener are hooks other layers install; without them the network counts as reachable and
 * a URL is only logged.
 */
#include "engine/Application.h"

#include <unistd.h>

#include <fstream>
#include <random>

#include "engine/Files.h"
#include "engine/Log.h"

namespace vx::engine {

namespace {
struct AppState {
    std::string dataDir = ".";
    std::string version = VX_VERSION;
    bool development = VX_DEVELOPMENT_BUILD;
    bool headless = true;
    bool quit = false;
    std::string deviceId;
    std::function<NetworkReachability()> probe;
    std::function<void(const std::string&)> opener;
    int width = 1280, height = 720;
};
// Built on the first call, so it is ready even for code that runs during static initialization.
AppState& A() {
    static AppState a;
    return a;
}
}  // namespace

namespace Application {
LaunchOptions& launch() {
    static LaunchOptions o;
    return o;
}
const std::string& persistentDataPath() { return A().dataDir; }
void SetPersistentDataPath(std::string dir) {
    A().dataDir = std::move(dir);
    // The id belongs to the folder: the next request reads or creates the one in the new folder.
    A().deviceId.clear();
}
const std::string& version() { return A().version; }
const std::string& identifier() {
    static const std::string id = "com.vexbrum.game";
    return id;
}
bool isDevelopmentBuild() { return A().development; }
void SetDevelopmentBuild(bool on) { A().development = on; }
bool isMobilePlatform() { return false; }
bool isHeadless() { return A().headless; }
void SetHeadless(bool on) { A().headless = on; }
void Quit() { A().quit = true; }
bool IsQuitRequested() { return A().quit; }
void ClearQuit() { A().quit = false; }

// Tries the cached id, then the stored file, and makes a new id only when neither serves.
std::string deviceUniqueIdentifier() {
    auto& a = A();
    if (!a.deviceId.empty()) return a.deviceId;
    const std::string path = a.dataDir + "/device-id";
    std::string text;
    if (Files::ReadText(path, text)) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // Only 32 lowercase hex digits are accepted; a cut or edited file is replaced with a fresh
        // id.
        if (text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos) {
            a.deviceId = text;
            return a.deviceId;
        }
    }
    // Two 32-bit draws fill the upper and lower halves of the 64-bit seed.
    std::random_device rd;
    std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += hex[gen() % 16];
    std::string error;
    // A failed write still leaves the id cached, so it holds for this run, but the next run may
    // make another.
    if (!Files::WriteAtomic(path, id + "\n", &error)) Debug::LogError("cannot store the device id: " + error);
    a.deviceId = id;
    return id;
}

NetworkReachability internetReachability() {
    return A().probe ? A().probe() : NetworkReachability::ReachableViaLocalAreaNetwork;
}
void SetReachabilityProbe(std::function<NetworkReachability()> probe) { A().probe = std::move(probe); }

void OpenURL(const std::string& url) {
    Debug::Log("open URL: " + url);
    if (A().opener) A().opener(url);
}
void SetUrlOpener(std::function<void(const std::string&)> opener) { A().opener = std::move(opener); }

int systemMemorySize() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 0;
    // Multiplied in 64 bits before dividing: 4194304 pages of 4096 bytes give 16384 MB, while the
    // byte count would overflow 32 bits.
    return static_cast<int>((static_cast<long long>(pages) * size) / (1024 * 1024));
}
}  // namespace Application

namespace Screen {
int sleepTimeout = 0;
int width() { return A().width; }
int height() { return A().height; }
void SetResolution(int w, int h) {
    A().width = w;
    A().height = h;
}
}  // namespace Screen

namespace QualitySettings {
int masterTextureLimit = 0;
}

}  // namespace vx::engine
