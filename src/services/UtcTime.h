#pragma once
// The wall-clock time stamp the service stand-ins write into their files: UTC to the second,
// ISO 8601 ("2026-12-24T04:40:00Z").

#include <string>

namespace vx::services {

std::string UtcTimestamp();

}  // namespace vx::services
