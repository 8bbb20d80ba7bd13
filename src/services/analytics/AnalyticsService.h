#pragma once
// AnalyticsService: the analytics service as the game uses it: log an event by name, alone,
// with one parameter, or with a list of parameters (in order). The default backend appends
// JSON lines to <data dir>/analytics.jsonl, one object per event:
//   {"event": "VB_UserGameData", "time": "2026-12-24T04:40:00Z", "params": {"Game Score": 1200, "Game Coins": 60}}
// ("params" is empty for an event logged alone). A write that fails is logged; the game goes on.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vx::services {

using AnalyticsValue = std::variant<std::string, float, std::int64_t>;
using AnalyticsParameter = std::pair<std::string, AnalyticsValue>;

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const AnalyticsParameter& parameter) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;

    // The backend events go to: the JSON-lines file unless another was set.
    static AnalyticsService& Current();
    // Null restores the JSON-lines file.
    static void SetCurrent(std::shared_ptr<AnalyticsService> service);
};

class JsonLinesAnalytics : public AnalyticsService {
public:
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const AnalyticsParameter& parameter) override;
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

    // The line written for an event, with `time` left out when empty.
    static std::string Line(const std::string& name, const std::vector<AnalyticsParameter>& parameters,
                            const std::string& time);
};

}  // namespace vx::services
