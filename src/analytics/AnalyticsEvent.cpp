#include "analytics/AnalyticsEvent.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Log.h"

namespace VexScripts::Analytics {

namespace {
std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return stamp;
}

// Appends one line with a single write, so lines of one process never interleave.
bool AppendLine(const std::string& path, const std::string& line, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const ssize_t n = ::write(fd, line.data(), line.size());
    const int writeErrno = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(line.size())) {
        error = n < 0 ? std::strerror(writeErrno) : "short write";
        return false;
    }
    return true;
}
}  // namespace

AnalyticsEvent& AnalyticsEvent::AddParameter(std::string name, std::string value) {
    parameterList_.emplace_back(std::move(name), Value(std::move(value)));
    return *this;
}
AnalyticsEvent& AnalyticsEvent::AddParameter(std::string name, float value) {
    parameterList_.emplace_back(std::move(name), Value(value));
    return *this;
}
AnalyticsEvent& AnalyticsEvent::AddParameter(std::string name, std::int32_t value) {
    parameterList_.emplace_back(std::move(name), Value(static_cast<std::int64_t>(value)));
    return *this;
}

std::string AnalyticsEvent::ToJsonLine(const std::string& time) const {
    nlohmann::ordered_json j;
    j["event"] = eventID_;
    if (!time.empty()) j["time"] = time;
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [name, value] : parameterList_)
        std::visit([&](const auto& v) { params[name] = v; }, value);
    j["params"] = std::move(params);
    return j.dump() + "\n";
}

void AnalyticsEvent::LogEvent() {
    const std::string path = vx::engine::Application::persistentDataPath() + "/analytics.jsonl";
    std::string error;
    if (!AppendLine(path, ToJsonLine(UtcNow()), error))
        vx::engine::Debug::LogError("analytics: cannot append " + eventID_ + " to " + path + ": " + error);
    eventLogged_ = true;
}

}  // namespace VexScripts::Analytics
