#pragma once
// Inspector: a JSON snapshot of the live scenes for --inspect: every object with its active
// flag, layer, position and heading, every component with its declared fields, and the texts of the
// active widgets, so tests and people can read the game's state after a run.

#include <string>

#include "engine/TypeInfo.h"

namespace vx::engine {

class World;

namespace Inspector {
Json Snapshot(World& world);
// Writes the snapshot atomically; false with the reason logged when it cannot.
bool WriteFile(World& world, const std::string& path);
}  // namespace Inspector

}  // namespace vx::engine
