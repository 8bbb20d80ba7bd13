#pragma once
// GameSettingsManager: device settings applied once at start: the screen never sleeps, a
// low-end mobile device gets half-resolution textures, and the room client's resend settings
// (3 quick resends, a reliable command sent at most 7 times before the connection counts as
// lost) are stored for the room layer.

#include <cstdint>

#include "engine/FieldCodec.h"

namespace Vexbrum {

class GameSettingsManager {
    VX_RECORD(GameSettingsManager)
public:
    std::int32_t lowEndDeviceMaxRam = 512;     // megabytes
    std::int32_t lowEndDeviceMaxHeight = 768;  // screen pixels

    static constexpr std::uint32_t QuickResendAttempts = 3;
    static constexpr std::uint32_t SentCountAllowance = 7;

    void InitializeSettings() const;
    // The engine's global texture limit for a device: 1 (half resolution) on a mobile
    // platform with at most lowEndDeviceMaxRam MB, or else a screen at most
    // lowEndDeviceMaxHeight pixels high; 0 otherwise.
    int TextureLimitFor(bool mobilePlatform, int systemMemoryMb, int screenHeight) const;

    static void Describe(vx::engine::Describer<GameSettingsManager>& d);
};

}  // namespace Vexbrum
