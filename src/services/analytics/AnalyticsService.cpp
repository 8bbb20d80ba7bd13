/*
 * Turns each event into one JSON line and appends it to a file. The LogEvent overloads all lead to
 * Append, which takes the time, has Line build the text and passes it to AppendLine. The file is
 * opened and closed for each event, so no handle is kept between calls.
 */
#include "services/analytics/AnalyticsService.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Log.h"
#include "services/UtcTime.h"

namespace vx::services {

namespace {
// Appends one line with a single write, so lines of one process never interleave.
bool AppendLine(const std::string& path, const std::string& line, std::string& error) {
    // O_APPEND puts every write at the current end of the file, even if something else has
    // extended it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const ssize_t n = ::write(fd, line.data(), line.size());
    // Saved before close, which may overwrite errno.
    const int writeErrno = errno;
    ::close(fd);
    // A partial write counts as a failure and is not retried; errno says nothing about it, hence
    // the fixed text.
    if (n != static_cast<ssize_t>(line.size())) {
        error = n < 0 ? std::strerror(writeErrno) : "short write";
        return false;
    }
    return true;
}

void Append(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    const std::string path = engine::Application::persistentDataPath() + "/analytics.jsonl";
    std::string error;
    if (!AppendLine(path, JsonLinesAnalytics::Line(name, parameters, UtcTimestamp()), error))
        engine::Debug::LogError("analytics: cannot append " + name + " to " + path + ": " + error);
}

// A function-local static is built on first use, so it works even when called during static
// initialisation.
std::shared_ptr<AnalyticsService>& Slot() {
    static std::shared_ptr<AnalyticsService> current;
    return current;
}
}  // namespace

// The reference is good only while that backend stays set, so fetch it anew rather than keep it
// across SetCurrent.
AnalyticsService& AnalyticsService::Current() {
    static JsonLinesAnalytics fallback;
    return Slot() ? *Slot() : fallback;
}

void AnalyticsService::SetCurrent(std::shared_ptr<AnalyticsService> service) { Slot() = std::move(service); }

std::string JsonLinesAnalytics::Line(const std::string& name, const std::vector<AnalyticsParameter>& parameters,
                                     const std::string& time) {
    // ordered_json keeps insertion order. A repeated key keeps its first place but takes the last
    // value.
    nlohmann::ordered_json j;
    j["event"] = name;
    if (!time.empty()) j["time"] = time;
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [key, value] : parameters) std::visit([&](const auto& v) { params[key] = v; }, value);
    j["params"] = std::move(params);
    // dump escapes line breaks inside strings, so an event stays on one line.
    return j.dump() + "\n";
}

void JsonLinesAnalytics::LogEvent(const std::string& name) { Append(name, {}); }
void JsonLinesAnalytics::LogEvent(const std::string& name, const AnalyticsParameter& parameter) {
    Append(name, {parameter});
}
void JsonLinesAnalytics::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    Append(name, parameters);
}

}  // namespace vx::services
