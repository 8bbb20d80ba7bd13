#include "support/LogCapture.h"

namespace vx::test {

LogCapture::LogCapture() {
    id_ = engine::LogSetup::AddListener(
        [this](engine::LogLevel l, std::string_view m) { lines_.emplace_back(l, std::string(m)); });
}

LogCapture::~LogCapture() { engine::LogSetup::RemoveListener(id_); }

std::vector<std::string> LogCapture::Lines(engine::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& [l, m] : lines_)
        if (l == level) out.push_back(m);
    return out;
}

}  // namespace vx::test
