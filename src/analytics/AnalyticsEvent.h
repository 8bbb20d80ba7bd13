#pragma once
// AnalyticsEvent: one event being built, then sent to the analytics sink
// (<data dir>/analytics.jsonl, one JSON object per line:
//   {"event": "VB_UserSessionLength", "time": "<UTC>", "params": {"Session Length": 12.5}}).
// Parameters keep their order; integer values are widened to 64 bits.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace VexScripts::Analytics {

class AnalyticsEvent {
public:
    using Value = std::variant<std::string, float, std::int64_t>;

    explicit AnalyticsEvent(std::string eventID) : eventID_(std::move(eventID)) {}

    AnalyticsEvent& AddParameter(std::string name, std::string value);
    AnalyticsEvent& AddParameter(std::string name, const char* value) { return AddParameter(std::move(name), std::string(value)); }
    AnalyticsEvent& AddParameter(std::string name, float value);
    AnalyticsEvent& AddParameter(std::string name, std::int32_t value);
    void ClearParameters() { parameterList_.clear(); }
    // Sends the event (a write failure is logged, the game goes on); sets EventLogged.
    void LogEvent();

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
