#include <gtest/gtest.h>

#include "core/FloatExtensions.h"

TEST(FloatExtensions, ClampTable) {
    struct Case {
        float value, lo, hi, expected;
    };
    const Case cases[] = {
        {5, 0, 3, 3}, {-1, 0, 3, 0}, {2, 0, 3, 2}, {0, 0, 3, 0}, {3, 0, 3, 3},
        {2, 3, 1, 3},  // crossed bounds: the lower one wins
        {0, 3, 1, 3},  {9, 3, 1, 1},  // above both: the upper bound is the answer
    };
    for (const Case& c : cases)
        EXPECT_EQ(VexScripts::FloatExtensions::Clamp(c.value, c.lo, c.hi), c.expected)
            << c.value << " in [" << c.lo << ", " << c.hi << "]";
}
