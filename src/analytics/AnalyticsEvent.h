#pragma once
// AnalyticsEvent: one event being built, then sent to the analytics service
// (services/analytics/AnalyticsService.h; by default JSON lines in <data dir>/analytics.jsonl:
//   {"event": "VB_UserSessionLength", "time": "<UTC>", "params": {"Session Length": 12.5}}).
// Parameters keep their order; integer values are widened to 64 bits. LogEvent sends the
// whole list with more than one parameter, the one parameter alone, or the name alone.
//
//   AnalyticsEvent e(AnalyticsEvents::UserGameData);
//   e.AddParameter(AnalyticsKeys::GameScore, score).AddParameter(AnalyticsKeys::GameCoins, coins);
//   e.LogEvent();

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "services/analytics/AnalyticsService.h"

namespace VexScripts::Analytics {

class AnalyticsEvent {
public:
    using Value = vx::services::AnalyticsValue;

    explicit AnalyticsEvent(std::string eventID) : eventID_(std::move(eventID)) {}

    AnalyticsEvent& AddParameter(std::string name, std::string value);
    AnalyticsEvent& AddParameter(std::string name, const char* value) { return AddParameter(std::move(name), std::string(value)); }
    AnalyticsEvent& AddParameter(std::string name, float value);
    AnalyticsEvent& AddParameter(std::string name, std::int32_t value);
    void ClearParameters() { parameterList_.clear(); }
    // Sends the event (a failure to send is logged, the game goes on); sets EventLogged.
    void LogEvent();
    // The three events of the game, built and sent.
    static void LogUserSessionLength(float seconds);
    static void LogUserPurchase(const std::string& itemId, std::int32_t amount, std::int32_t remainingCoins);
    static void LogUserGameData(std::int32_t score, std::int32_t coins);

    const std::string& eventID() const { return eventID_; }
    const std::vector<std::pair<std::string, Value>>& parameterList() const { return parameterList_; }
    bool EventLogged() const { return eventLogged_; }

    // The line written for this event, without the time stamp (tests).
    std::string ToJsonLine(const std::string& time) const;

private:
    std::string eventID_;
    std::vector<std::pair<std::string, Value>> parameterList_;
    bool eventLogged_ = false;
};

}  // namespace VexScripts::Analytics
