/*
 * Holds one shared settings object, created on first use; callers get a reference, so changes are
 * shared.
 */
#include "app/NetworkClientSettings.h"

namespace Vexbrum::NetworkClientSettings {

vx::room::ResendSettings& Resend() {
    static vx::room::ResendSettings settings;
    return settings;
}

}  // namespace Vexbrum::NetworkClientSettings
