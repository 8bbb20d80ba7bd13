/*
 * Lists the asset's fields for the engine, translates its result name into a ShowResult and checks
 * the whole asset. Validate relies on Outcome for the name, so a new result name belongs in
 * Outcome and in the error text of Validate.
 */
#include "services/ads/SandboxVideoAdsSettings.h"

#include <algorithm>

namespace vx::services {

using namespace vx::engine;

VX_REGISTER(SandboxVideoAdsSettings)

void SandboxVideoAdsSettings::Describe(Describer<SandboxVideoAdsSettings>& d) {
    d.Field("placements", &SandboxVideoAdsSettings::placements);
    d.Field("result", &SandboxVideoAdsSettings::result);
    d.Field("loadSeconds", &SandboxVideoAdsSettings::loadSeconds).Range(0, 3600);
    d.Field("videoSeconds", &SandboxVideoAdsSettings::videoSeconds).Range(0, 3600);
    d.Field("skipAfterSeconds", &SandboxVideoAdsSettings::skipAfterSeconds).Range(0, 3600);
    d.Field("screenTemplate", &SandboxVideoAdsSettings::screenTemplate);
}

// Not the reverse of Outcome: Finished is written "Finished" here but "Success" in the asset.
const char* ShowResultName(ShowResult r) {
    switch (r) {
        case ShowResult::Failed: return "Failed";
        case ShowResult::Skipped: return "Skipped";
        case ShowResult::Finished: return "Finished";
    }
    // Reached only by a value outside the enumerators.
    return "Failed";
}

// The match is exact, including case, and an unknown name leaves `out` untouched.
bool SandboxVideoAdsSettings::Outcome(ShowResult& out) const {
    if (result == "Success") out = ShowResult::Finished;
    else if (result == "Skipped") out = ShowResult::Skipped;
    else if (result == "Failed") out = ShowResult::Failed;
    else return false;
    return true;
}

bool SandboxVideoAdsSettings::Validate(std::string& error) const {
    ShowResult r;
    if (!Outcome(r)) {
        error = "unknown result \"" + result + "\" (Success, Skipped or Failed)";
        return false;
    }
    for (std::size_t i = 0; i < placements.size(); ++i) {
        if (placements[i].empty()) {
            error = "a placement without an id";
            return false;
        }
        // Searches only the entries before i, so finding nothing returns the end of that range.
        // For a, b, a the fault is reported at i = 2. An empty list passes.
        if (std::find(placements.begin(), placements.begin() + static_cast<std::ptrdiff_t>(i), placements[i]) !=
            placements.begin() + static_cast<std::ptrdiff_t>(i)) {
            error = "placement \"" + placements[i] + "\" is named twice";
            return false;
        }
    }
    return true;
}

}  // namespace vx::services
