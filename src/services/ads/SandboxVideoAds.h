#pragma once
// SandboxVideoAds: a video service that plays its own "video" on the engine's clock: a
// full-screen screen of widget models (from the settings' template, kept across scene loads)
// with a progress bar, a countdown and a skip button, which the window draws like any other
// screen. How each video ends comes from SandboxVideoAdsSettings: watched to the end after
// `videoSeconds`, skipped after `skipAfterSeconds`, or failed without showing anything; a
// press of the skip button ends it as skipped at once. A placement is ready `loadSeconds`
// after start-up and again that long after each video.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "services/ads/SandboxVideoAdsSettings.h"
#include "services/ads/VideoAds.h"

namespace vx::engine {
class GameObject;
class Text;
class Image;
}  // namespace vx::engine

namespace vx::services {

class SandboxVideoAds : public VideoAds {
public:
    // `settings` must have passed Validate.
    explicit SandboxVideoAds(std::shared_ptr<const SandboxVideoAdsSettings> settings);
    ~SandboxVideoAds() override;
    SandboxVideoAds(const SandboxVideoAds&) = delete;
    SandboxVideoAds& operator=(const SandboxVideoAds&) = delete;

    void Initialize() override;
    bool IsReady(const std::string& placementId) const override;
    void Show(const std::string& placementId, ResultCallback onResult) override;
    bool IsShowing() const override { return showing_; }
    void Update(double now) override;

    // The player closes the video now (the skip button does this).
    void Skip();
    // The screen while a video plays, else null.
    engine::GameObject* Screen() const;

private:
    void Finish(ShowResult result);
    void Draw();  // the countdown and progress of the playing video
    void Report(ResultCallback cb, ShowResult result);

    std::shared_ptr<const SandboxVideoAdsSettings> settings_;
    ShowResult outcome_ = ShowResult::Finished;
    bool initialized_ = false;
    bool initPending_ = false;
    double now_ = 0;
    std::map<std::string, double> readyAt_;
    bool showing_ = false;
    std::string placement_;
    double startedAt_ = 0, endsAt_ = 0;
    ShowResult ending_ = ShowResult::Finished;
    ResultCallback current_;
    std::vector<std::pair<ResultCallback, ShowResult>> reports_;  // delivered by the next Update
    engine::Ref<engine::GameObject> screen_;
    engine::Ref<engine::Text> countdown_;
    engine::Ref<engine::Image> progress_;
};

}  // namespace vx::services
