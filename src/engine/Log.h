#pragma once
// The engine log: stderr and, once a data dir is set, <data dir>/vexbrum.log. Listeners see
// every line (tests read errors through them). A line longer than 4096 bytes is cut there.

#include <functional>
#include <string>
#include <string_view>

namespace vx::engine {

enum class LogLevel { Info, Warning, Error };

namespace Debug {
void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);
void Write(LogLevel level, std::string_view message);
}  // namespace Debug

namespace LogSetup {
// Also writes to `file` (appended). Returns false with the reason logged when it cannot.
bool OpenFile(const std::string& file);
void SetQuiet(bool quiet);  // no stderr output below errors (tests)
// Listener ids are never reused.
int AddListener(std::function<void(LogLevel, std::string_view)> f);
void RemoveListener(int id);
}  // namespace LogSetup

}  // namespace vx::engine
