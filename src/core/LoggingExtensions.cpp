/*
 * Prefixes a message with its writer's object name and type name, then sends it to the engine log
 * in development builds only. The logging functions differ in level and in the kind of writer, and
 * share Write as their one way out.
 */
#include "core/LoggingExtensions.h"

#include "engine/Application.h"
#include "engine/DataAsset.h"
#include "engine/GameObject.h"

namespace VexScripts::LoggingExtensions {

using vx::engine::LogLevel;

namespace {
// Callers pass a finished line, so the formatting cost is paid even when the build check drops it.
void Write(LogLevel level, const std::string& line) {
    if (vx::engine::Application::isDevelopmentBuild()) vx::engine::Debug::Write(level, line);
}
}  // namespace

std::string Format(const vx::engine::Component& writer, std::string_view message) {
    // For an object "Car", a type named "CarScorer" and the message "hi" this gives "[GameObject:
    // Car > Script: CarScorer] hi".
    return "[GameObject: " + writer.gameObject().GetName() + " > Script: " + writer.GetType().name + "] " +
           std::string(message);
}

std::string Format(const vx::engine::DataAsset& writer, std::string_view message) {
    return "[Scriptable Object: " + writer.GetName() + " > Script: " + writer.GetType().name + "] " +
           std::string(message);
}

void Log(const vx::engine::Component& w, std::string_view m) { Write(LogLevel::Info, Format(w, m)); }
void LogWarning(const vx::engine::Component& w, std::string_view m) { Write(LogLevel::Warning, Format(w, m)); }
void LogError(const vx::engine::Component& w, std::string_view m) { Write(LogLevel::Error, Format(w, m)); }
void Log(const vx::engine::DataAsset& w, std::string_view m) { Write(LogLevel::Info, Format(w, m)); }
void LogWarning(const vx::engine::DataAsset& w, std::string_view m) { Write(LogLevel::Warning, Format(w, m)); }
void LogError(const vx::engine::DataAsset& w, std::string_view m) { Write(LogLevel::Error, Format(w, m)); }

}  // namespace VexScripts::LoggingExtensions
