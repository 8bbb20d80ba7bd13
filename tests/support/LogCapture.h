#pragma once
// Records every log line written while it lives, for tests that check what was reported.

#include <string>
#include <string_view>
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

    std::vector<std::pair<engine::LogLevel, std::string>> entries;  // every line, in order
    std::vector<std::string> lines;                                 // warnings and errors

    std::vector<std::string> Lines(engine::LogLevel level) const;
    std::vector<std::string> Errors() const { return Lines(engine::LogLevel::Error); }
    int Count(engine::LogLevel level) const { return static_cast<int>(Lines(level).size()); }
    // A warning or error holding `part`.
    bool Has(std::string_view part) const;

private:
    int id_;
};

}  // namespace vx::test
