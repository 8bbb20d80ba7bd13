#pragma once
// LoggingExtensions: component and data-asset messages prefixed with their writer:
//   "[GameObject: <object> > Script: <class>] <message>"
//   "[Scriptable Object: <asset> > Script: <class>] <message>"
// Written only in development builds (Application::isDevelopmentBuild); a release build
// writes nothing.

#include <string>
#include <string_view>

#include "engine/Log.h"

namespace vx::engine {
class Component;
class DataAsset;
}  // namespace vx::engine

namespace VexScripts::LoggingExtensions {

std::string Format(const vx::engine::Component& writer, std::string_view message);
std::string Format(const vx::engine::DataAsset& writer, std::string_view message);

void Log(const vx::engine::Component& writer, std::string_view message);
void LogWarning(const vx::engine::Component& writer, std::string_view message);
void LogError(const vx::engine::Component& writer, std::string_view message);
void Log(const vx::engine::DataAsset& writer, std::string_view message);
void LogWarning(const vx::engine::DataAsset& writer, std::string_view message);
void LogError(const vx::engine::DataAsset& writer, std::string_view message);

}  // namespace VexScripts::LoggingExtensions
