#pragma once
// VideoAdsManager: the rewarded video of the match result screen. It lives on the shell's
// object (reached through GameHandler::Instance()->GetVideoAdsManager()) and starts the video
// service when it is created, so videos load from the start of the run. The service is the
// sandbox one, configured by the data asset `settingsAsset`; settings that are missing or
// malformed are logged and leave the manager without videos (never ready, every show false).
//
// ShowRewardedVideo calls back exactly once: with true only when the video was watched to the
// end; with false at once when no video is ready (or one is already playing), and with false
// after a skipped or failed video. Results come from Update, on the main thread; a manager
// destroyed while its video plays calls back nobody.

#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"

namespace vx::services {
class VideoAds;
}

namespace Vexbrum {

class VideoAdsManager : public vx::engine::Component {
    VX_TYPE(VideoAdsManager, vx::engine::Component)
public:
    std::string settingsAsset = "Ads/SandboxVideoAds";

    bool IsRewardedVideoReady() const;
    void ShowRewardedVideo(std::function<void(bool)> callback);
    // The service (tests, the window's skip button).
    vx::services::VideoAds* Service() const { return ads_.get(); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    static void Describe(vx::engine::Describer<VideoAdsManager>& d);

private:
    std::unique_ptr<vx::services::VideoAds> ads_;
};

}  // namespace Vexbrum
