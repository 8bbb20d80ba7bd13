#pragma once
// Default ids and values the game starts from.

namespace Vexbrum::DefaultKeys {

// The car owned and selected after a reset.
inline constexpr const char* CarID = "brumix13";
// The animation restarted on a car's display.
inline constexpr const char* CarAnimationKey = "1";
// The sound played when a car is destroyed.
inline constexpr const char* CarDeathSFXKey = "sfx_car_explode";
// The placement of the rewarded video.
inline constexpr const char* RewardedVideoKey = "rewardedVideo";
// Default developer key of the install-attribution service; the attribution settings may
// replace it.
inline constexpr const char* AttributionKey = "Hq2LmT8vWd4NcRy7PbK3Xe";

}  // namespace Vexbrum::DefaultKeys
