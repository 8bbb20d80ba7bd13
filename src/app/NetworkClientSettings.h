#pragma once
// The room client's resend settings as the application sets them at start
// (GameSettingsManager); the room layer copies them into its client settings when it
// connects.

#include "roomservice/ResendSettings.h"

namespace Vexbrum::NetworkClientSettings {

vx::room::ResendSettings& Resend();

}  // namespace Vexbrum::NetworkClientSettings
