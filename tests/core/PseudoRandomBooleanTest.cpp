// The growing chance: every draw follows the hit/miss rule, and the property and Reset put the
// state back as they say.
#include <gtest/gtest.h>

#include "core/PseudoRandomBoolean.h"

using VexScripts::PseudoRandomBoolean;

// Makes 2000 draws from a fixed seed and checks the state after each one against the state before
// it, so the rule is tested without knowing which draws will hit.
TEST(PseudoRandomBooleanTest, EveryDrawFollowsTheHitAndMissRule) {
    PseudoRandomBoolean::SetSeed(2024);
    PseudoRandomBoolean chance(0.2f);
    int hits = 0, doubleMisses = 0;
    for (int i = 0; i < 2000; ++i) {
        // Both values are read before the conversion to bool, because the conversion is the draw
        // itself and changes them.
        const float before = chance.GetCurrentProbability();
        const int missesBefore = chance.GetIterationCount();
        if (static_cast<bool>(chance)) {
            ++hits;
            EXPECT_FLOAT_EQ(chance.GetCurrentProbability(), 0.2f);
            EXPECT_EQ(chance.GetIterationCount(), 0);
        } else {
            // A miss closes a fifth of the gap to 1: 0.2 becomes 0.2 + 0.8 * 0.2 = 0.36, then 0.36
            // + 0.64 * 0.2 = 0.488. A hit goes back to 0.2.
            EXPECT_FLOAT_EQ(chance.GetCurrentProbability(), before + (1 - before) * 0.2f);
            EXPECT_EQ(chance.GetIterationCount(), missesBefore + 1);
            if (chance.GetIterationCount() == 1) {
                EXPECT_FLOAT_EQ(chance.GetCurrentProbability(), 0.36f);
            }
            if (chance.GetIterationCount() == 2) {
                EXPECT_FLOAT_EQ(chance.GetCurrentProbability(), 0.488f);
                ++doubleMisses;
            }
        }
    }
    // Proves that the 0.488 check above ran at least once.
    EXPECT_GT(doubleMisses, 0);
    // The rising chance hits more often than the base chance alone would.
    EXPECT_GT(hits, 2000 * 0.2 * 1.2);
    // The bounds are 480 and 1200 hits. The rule gives about 2.73 draws per hit, or some 733 hits
    // in 2000.
    EXPECT_LT(hits, 2000 * 0.6);
}

TEST(PseudoRandomBooleanTest, EdgeChances) {
    PseudoRandomBoolean::SetSeed(1);
    // With a base of 0 a miss adds (1 - 0) * 0, so the chance stays at 0 however many misses are
    // counted.
    PseudoRandomBoolean never(0.0f);
    for (int i = 0; i < 1000; ++i) ASSERT_FALSE(static_cast<bool>(never));
    EXPECT_EQ(never.GetCurrentProbability(), 0.0f);
    EXPECT_EQ(never.GetIterationCount(), 1000);

    PseudoRandomBoolean always(1.0f);
    int hits = 0;
    for (int i = 0; i < 1000; ++i) hits += static_cast<bool>(always);
    EXPECT_GE(hits, 999);  // only a draw of exactly 1.0 misses

    // Out-of-range chances are kept in [0, 1].
    EXPECT_EQ(PseudoRandomBoolean(1.5f).GetBaseProbability(), 1.0f);
    EXPECT_EQ(PseudoRandomBoolean(-0.5f).GetBaseProbability(), 0.0f);
}

TEST(PseudoRandomBooleanTest, SettingTheBaseChanceAndResetStartOver) {
    PseudoRandomBoolean chance(0.0f);
    // A chance of 0 makes these three misses certain, which gives the setter a count to clear.
    for (int i = 0; i < 3; ++i) (void)static_cast<bool>(chance);
    ASSERT_EQ(chance.GetIterationCount(), 3);
    chance.SetBaseProbability(0.3f);
    EXPECT_EQ(chance.GetIterationCount(), 0);
    EXPECT_FLOAT_EQ(chance.GetCurrentProbability(), 0.3f);
    EXPECT_FLOAT_EQ(chance.GetBaseProbability(), 0.3f);

    PseudoRandomBoolean::SetSeed(7);
    chance.SetBaseProbability(0.1f);
    // Draws until the first miss, since a hit leaves the count at 0. That miss lifts the chance to
    // 0.1 + 0.9 * 0.1 = 0.19, so Reset has both values to put back.
    for (int i = 0; i < 100 && chance.GetIterationCount() == 0; ++i) (void)static_cast<bool>(chance);
    ASSERT_GT(chance.GetIterationCount(), 0);
    ASSERT_GT(chance.GetCurrentProbability(), 0.1f);
    chance.Reset();
    EXPECT_EQ(chance.GetIterationCount(), 0);
    EXPECT_FLOAT_EQ(chance.GetCurrentProbability(), 0.1f);
}
