/*
 * Wraps the video service behind a ready check and a yes-or-no callback. Awake creates the service
 * only from valid settings, Update drives it, and a null ads_ is the state the other methods read
 * as having no videos.
 */
#include "shop/VideoAdsManager.h"

#include "app/DefaultKeys.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "services/ads/SandboxVideoAds.h"

namespace Vexbrum {

using namespace vx::engine;
namespace svc = vx::services;

VX_REGISTER(VideoAdsManager)

void VideoAdsManager::Describe(Describer<VideoAdsManager>& d) { d.Field("settingsAsset", &VideoAdsManager::settingsAsset); }

void VideoAdsManager::Awake() {
    const auto settings = Resources::Load<svc::SandboxVideoAdsSettings>(settingsAsset);
    // This text is logged when loading gave nothing, because Validate, which receives error, is
    // then not called.
    std::string error = "the asset is missing or cannot be read";
    if (!settings || !settings->Validate(error)) {
        Debug::LogError("Video ads: settings \"" + settingsAsset + "\": " + error + "; no videos this run");
        return;
    }
    ads_ = std::make_unique<svc::SandboxVideoAds>(settings);
    ads_->Initialize();
}

void VideoAdsManager::Update() {
    if (ads_) ads_->Update(World::Current().unscaledTime);
}

void VideoAdsManager::OnDestroy() { ads_.reset(); }

bool VideoAdsManager::IsRewardedVideoReady() const { return ads_ && ads_->IsReady(DefaultKeys::RewardedVideoKey); }

void VideoAdsManager::ShowRewardedVideo(std::function<void(bool)> callback) {
    // The ready check comes first because it also proves ads_ is not null before IsShowing is
    // called. A refusal calls back before this method returns.
    if (!IsRewardedVideoReady() || ads_->IsShowing()) {
        if (callback) callback(false);
        return;
    }
    ads_->Show(DefaultKeys::RewardedVideoKey, [callback = std::move(callback)](svc::ShowResult r) {
        Debug::Log(std::string("Rewarded video: ") + svc::ShowResultName(r));
        // Every result other than Finished is reported as false.
        if (callback) callback(r == svc::ShowResult::Finished);
    });
}

}  // namespace Vexbrum
