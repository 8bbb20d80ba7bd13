/*
 * Sends each message to the spdlog sinks and then to the registered listeners. All of it goes
 * through one LogState, built on first use, whose mutex guards the listener list and the adding of
 * sinks. Write shortens long messages, logs under the lock and calls the listeners after releasing
 * it.
 */
#include "engine/Log.h"

#include <mutex>
#include <vector>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace vx::engine {
namespace {

struct LogState {
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> console;
    std::vector<std::pair<int, std::function<void(LogLevel, std::string_view)>>> listeners;
    int nextId = 1;
    std::mutex mutex;  // the room server thread logs too

    LogState() {
        console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        logger = std::make_shared<spdlog::logger>("vexbrum", console);
        logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        logger->set_level(spdlog::level::info);
        // Warnings and errors are flushed at once; info lines may wait in a buffer.
        logger->flush_on(spdlog::level::warn);
    }
};

LogState& State() {
    static LogState s;
    return s;
}

// Longer lines are cut: no message may turn the log into a copy of a damaged file.
constexpr std::size_t kMaxLine = 4096;

}  // namespace

namespace Debug {
void Write(LogLevel level, std::string_view message) {
    std::string cut;
    if (message.size() > kMaxLine) {
        // For 5000 bytes with a character starting at byte 4095 and running past 4096, keep drops
        // to 4095 and the suffix says 905 more bytes.
        std::size_t keep = kMaxLine;
        while (keep > 0 && (static_cast<unsigned char>(message[keep]) & 0xC0) == 0x80) --keep;  // whole UTF-8
        cut.assign(message.substr(0, keep));
        cut += " ... (" + std::to_string(message.size() - keep) + " more bytes)";
        // The view now points into cut, which is declared outside this block so that it lives
        // until the listeners have run.
        message = cut;
    }
    auto& s = State();
    // The listeners are copied and called without the lock: the mutex is not recursive, so a
    // listener that logs or adds or removes listeners would otherwise deadlock.
    std::vector<std::function<void(LogLevel, std::string_view)>> listeners;
    {
        std::lock_guard lock(s.mutex);
        switch (level) {
            case LogLevel::Info: s.logger->info("{}", message); break;
            case LogLevel::Warning: s.logger->warn("{}", message); break;
            case LogLevel::Error: s.logger->error("{}", message); break;
        }
        for (auto& l : s.listeners) listeners.push_back(l.second);
    }
    for (auto& l : listeners) l(level, message);
}
void Log(std::string_view m) { Write(LogLevel::Info, m); }
void LogWarning(std::string_view m) { Write(LogLevel::Warning, m); }
void LogError(std::string_view m) { Write(LogLevel::Error, m); }
}  // namespace Debug

namespace LogSetup {
bool OpenFile(const std::string& file) {
    auto& s = State();
    try {
        // The false means append rather than truncate.
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file, false);
        sink->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        // The guard is gone before the catch block runs, so LogError there can take the same
        // mutex.
        std::lock_guard lock(s.mutex);
        s.logger->sinks().push_back(sink);
        return true;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("cannot open log file ") + file + ": " + e.what());
        return false;
    }
}
// Changes the stderr sink alone; the log file and the listeners still get everything.
void SetQuiet(bool quiet) { State().console->set_level(quiet ? spdlog::level::err : spdlog::level::trace); }
int AddListener(std::function<void(LogLevel, std::string_view)> f) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.listeners.push_back({s.nextId, std::move(f)});
    return s.nextId++;
}
void RemoveListener(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [id](const auto& l) { return l.first == id; });
}
}  // namespace LogSetup

}  // namespace vx::engine
