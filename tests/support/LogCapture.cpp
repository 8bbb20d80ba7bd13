/*
 * Copies each log line into entries, and those above Info also into lines, which Has searches. The
 * listener captures this, so the destructor removes it by the id kept from registration.
 */
#include "support/LogCapture.h"

namespace vx::test {

LogCapture::LogCapture() {
    id_ = engine::LogSetup::AddListener([this](engine::LogLevel l, std::string_view m) {
        entries.emplace_back(l, std::string(m));
        if (l != engine::LogLevel::Info) lines.emplace_back(m);
    });
}

LogCapture::~LogCapture() { engine::LogSetup::RemoveListener(id_); }

std::vector<std::string> LogCapture::Lines(engine::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& [l, m] : entries)
        if (l == level) out.push_back(m);
    return out;
}

bool LogCapture::Has(std::string_view part) const {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace vx::test
