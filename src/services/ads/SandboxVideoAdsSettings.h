#pragma once
// SandboxVideoAdsSettings: the data asset of the sandbox video service (assets/data/Ads/
// SandboxVideoAds.json). It chooses how every video ends, so a headless run or a test picks
// the outcome by setting and the window shows the same.
//
//   result          "Success" (watched to the end) | "Skipped" | "Failed" (nothing shown)
//   loadSeconds     from start-up, and after each video, until a placement is ready again
//   videoSeconds    length of a video
//   skipAfterSeconds  with "Skipped": when the simulated player closes it

#include <string>
#include <vector>

#include "engine/DataAsset.h"
#include "services/ads/VideoAds.h"

namespace vx::services {

class SandboxVideoAdsSettings : public vx::engine::DataAsset {
    VX_TYPE(SandboxVideoAdsSettings, vx::engine::DataAsset)
public:
    std::vector<std::string> placements{"rewardedVideo"};
    std::string result = "Success";
    float loadSeconds = 1;
    float videoSeconds = 5;
    float skipAfterSeconds = 2;
    std::string screenTemplate = "VideoAdScreen";  // the full-screen "video"

    // The result as the service reports it; false for an unknown name.
    bool Outcome(ShowResult& out) const;
    // False with one line naming the first fault.
    bool Validate(std::string& error) const;

    static void Describe(vx::engine::Describer<SandboxVideoAdsSettings>& d);
};

}  // namespace vx::services
