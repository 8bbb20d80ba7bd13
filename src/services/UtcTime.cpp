/*
 * Formats the system clock's current time as UTC, using gmtime_r so that threads share no static
 * tm.
 */
#include "services/UtcTime.h"

#include <chrono>
#include <ctime>

namespace vx::services {

std::string UtcTimestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return stamp;
}

}  // namespace vx::services
