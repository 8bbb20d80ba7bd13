/*
 * Applies device-wide settings in one call and leaves the choice of texture limit to
 * TextureLimitFor, which depends only on its arguments and the two thresholds.
 */
#include "app/GameSettingsManager.h"

#include "app/NetworkClientSettings.h"
#include "engine/Application.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(GameSettingsManager)

void GameSettingsManager::Describe(Describer<GameSettingsManager>& d) {
    d.Field("lowEndDeviceMaxRam", &GameSettingsManager::lowEndDeviceMaxRam).Min(0);
    d.Field("lowEndDeviceMaxHeight", &GameSettingsManager::lowEndDeviceMaxHeight).Min(0);
}

int GameSettingsManager::TextureLimitFor(bool mobilePlatform, int systemMemoryMb, int screenHeight) const {
    if (!mobilePlatform) return 0;
    // Either limit is enough, and both include their own value. With the defaults, 512 MB and 1080
    // pixels gives 1, 2048 MB and 768 pixels gives 1, and 2048 MB and 1080 pixels gives 0.
    if (systemMemoryMb <= lowEndDeviceMaxRam || screenHeight <= lowEndDeviceMaxHeight) return 1;
    return 0;
}

void GameSettingsManager::InitializeSettings() const {
    Screen::sleepTimeout = Screen::NeverSleep;
    // On other platforms the texture limit is left untouched rather than set to 0.
    if (Application::isMobilePlatform())
        QualitySettings::masterTextureLimit =
            TextureLimitFor(true, Application::systemMemorySize(), Screen::height());
    // Must happen before the room layer connects, since it copies these values then.
    auto& resend = NetworkClientSettings::Resend();
    resend.quickResends = QuickResendAttempts;
    resend.sentCountAllowance = SentCountAllowance;
}

}  // namespace Vexbrum
