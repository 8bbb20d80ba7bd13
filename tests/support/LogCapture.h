#pragma once
// Records every log line written while it lives, for tests that check what was reported.

#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace vx::test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::pair<engine::LogLevel, std::string>>& lines() const { return lines_; }
    std::vector<std::string> Lines(engine::LogLevel level) const;
    std::vector<std::string> Errors() const { return Lines(engine::LogLevel::Error); }
    int Count(engine::LogLevel level) const { return static_cast<int>(Lines(level).size()); }
    void Clear() { lines_.clear(); }

private:
    std::vector<std::pair<engine::LogLevel, std::string>> lines_;
    int id_;
};

}  // namespace vx::test
