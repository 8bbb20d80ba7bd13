#pragma once
// VideoAds: the video-advertising service as the game uses it: is a video ready for a
// placement, and show it with a result. Results arrive on the main thread, from Update, never
// inside the Show call; every Show gets exactly one result.

#include <functional>
#include <string>

namespace vx::services {

enum class ShowResult {
    Failed,    // no video could be shown
    Skipped,   // the player closed it before the end
    Finished,  // watched to the end
};

const char* ShowResultName(ShowResult r);

class VideoAds {
public:
    using ResultCallback = std::function<void(ShowResult)>;
    virtual ~VideoAds() = default;
    // Starts loading videos for the placements; they become ready later.
    virtual void Initialize() = 0;
    virtual bool IsReady(const std::string& placementId) const = 0;
    // A placement that is not ready, or a second show while one plays, fails (reported from
    // the next Update).
    virtual void Show(const std::string& placementId, ResultCallback onResult) = 0;
    virtual bool IsShowing() const = 0;
    // Advances the service to `now` (seconds of the engine's unscaled clock).
    virtual void Update(double now) = 0;
};

}  // namespace vx::services
