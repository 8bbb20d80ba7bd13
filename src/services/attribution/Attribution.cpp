/*
 * Stands in for an attribution service by recording each call as a line of text, both logged and
 * kept in calls_. The key and app id must be set before conversion data is requested; an accepted
 * request then waits in pending_ until Update answers it.
 */
#include "services/attribution/Attribution.h"

#include <algorithm>
#include <cctype>

#include "engine/Log.h"

namespace vx::services {

bool Attribution::IsValidDeveloperKey(const std::string& key) {
    // The unsigned char parameter matters: isalnum is undefined for negative char values.
    return key.size() == 22 &&
           std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string Attribution::Shortened(const std::string& key) { return key.substr(0, std::min<std::size_t>(4, key.size())) + "…"; }

void LocalAttribution::Record(std::string line) {
    // Logged first, because the next statement moves the line away.
    engine::Debug::Log("attribution: " + line);
    calls_.push_back(std::move(line));
}

void LocalAttribution::SetDeveloperKey(const std::string& key) {
    key_ = key;
    Record("developer key " + Shortened(key));
}
void LocalAttribution::SetDebug(bool on) { Record(std::string("debug ") + (on ? "on" : "off")); }
void LocalAttribution::SetAppId(const std::string& appId) {
    appId_ = appId;
    Record("app id " + appId);
}
void LocalAttribution::SetValidationReceiver(const std::string& receiverName) {
    Record("validation receiver " + receiverName);
}
void LocalAttribution::GetConversionData(ConversionCallback onSuccess, FailureCallback onFailure) {
    Record("conversion data requested");
    if (key_.empty() || appId_.empty()) {
        // Failure is reported inside this call, unlike success, which waits for Update.
        if (onFailure) onFailure("not set up: no developer key or app id");
        return;
    }
    pending_.push_back(std::move(onSuccess));
}
void LocalAttribution::TrackAppLaunch() {
    launched_ = true;
    Record("app launch tracked");
}

void LocalAttribution::Update() {
    // Taken out before the calls, so a callback that asks again is answered by a later Update and
    // does not alter the list being looped over.
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& cb : due)
        if (cb) cb({{"af_status", "Organic"}, {"af_message", "organic install"}});
}

}  // namespace vx::services
