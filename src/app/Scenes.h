#pragma once
// The scenes the code loads by name. The landing scene is the first one started and is named
// by the launcher ("Landing"), not by this table.

namespace Vexbrum::Scenes {

inline constexpr const char* Lobby = "Lobby";
inline constexpr const char* Settings = "Settings";
inline constexpr const char* Shop = "Shop";
inline constexpr const char* Game = "Game";

}  // namespace Vexbrum::Scenes
