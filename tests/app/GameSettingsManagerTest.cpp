/*
 * Checks on a table of devices that the texture limit is 1 on a mobile device at or below either
 * bound, memory or screen height, and 0 otherwise.
 */
#include <gtest/gtest.h>

#include "app/GameSettingsManager.h"

TEST(GameSettingsManager, HalfResolutionTexturesOnlyOnLowEndMobileDevices) {
    const Vexbrum::GameSettingsManager s;  // 512 MB, 768 px
    struct Case {
        bool mobile;
        int ram, height, limit;
    };
    // The desktop row lies below both bounds, so the mobile flag alone decides it.
    const Case cases[] = {
        {false, 256, 480, 0},    // desktop: never
        {true, 512, 1080, 1},    // memory at the limit
        {true, 513, 1080, 0},
        {true, 4096, 768, 1},    // screen at the limit
        {true, 4096, 769, 0},
        {true, 300, 600, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.TextureLimitFor(c.mobile, c.ram, c.height), c.limit)
            << c.mobile << " " << c.ram << " MB " << c.height << " px";
}
