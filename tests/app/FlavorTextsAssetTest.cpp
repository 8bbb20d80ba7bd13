/*
 * Checks how tips are picked: at random, but never the one shown last, with the index starting at
 * 0. Small lists make the result predictable, and the last test loads the real asset.
 */
#include <gtest/gtest.h>

#include "app/FlavorTextsAsset.h"
#include "engine/Resources.h"

using Vexbrum::FlavorTextsAsset;

TEST(FlavorTextsAsset, OneTipAlwaysAndTwoAlternateStartingAwayFromTheFirst) {
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        FlavorTextsAsset one;
        one.Seed(seed);
        one.flavorText = {"only"};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(one.GetRandomFlavorText(), "only");

        FlavorTextsAsset two;
        two.Seed(seed);
        two.flavorText = {"a", "b"};
        std::string seq;
        for (int i = 0; i < 6; ++i) seq += two.GetRandomFlavorText();
        // Index 0 counts as shown last, so "b" comes first; with two tips only the other one is
        // ever left, whatever the seed.
        EXPECT_EQ(seq, "bababa") << "seed " << seed;
    }
}

TEST(FlavorTextsAsset, NeverTheSameTipTwiceInARowAndNoneGivesEmpty) {
    FlavorTextsAsset many;
    many.Seed(7);
    many.flavorText = {"a", "b", "c", "d"};
    std::string prev = many.GetRandomFlavorText();
    for (int i = 0; i < 200; ++i) {
        std::string next = many.GetRandomFlavorText();
        // Stops at the first repeat, since 200 draws could otherwise report many.
        ASSERT_NE(next, prev);
        prev = next;
    }
    FlavorTextsAsset none;
    EXPECT_EQ(none.GetRandomFlavorText(), "");
}

TEST(FlavorTextsAsset, TheShippedTipsLoad) {
    vx::engine::Resources::SetAssetsDir(VX_ASSETS_DIR);
    auto tips = vx::engine::Resources::Load<FlavorTextsAsset>("FlavorTexts");
    ASSERT_NE(tips, nullptr);
    EXPECT_GE(tips->flavorText.size(), 8u);
    // The loaded asset must also begin at index 0, which the picking relies on.
    EXPECT_EQ(tips->lastRandomedIndex, 0);
    for (const auto& t : tips->flavorText) EXPECT_FALSE(t.empty());
}
