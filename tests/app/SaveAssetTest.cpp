/*
 * Checks the save record in memory, with no file involved. Unlocking adds a car id once, and
 * looking it up compares the exact text, case included. Loading from JSON text leaves the car list
 * alone when the text has none, and reports failure for a number that does not fit its field.
 */
#include <gtest/gtest.h>

#include "app/SaveAsset.h"

using Vexbrum::SaveAsset;

TEST(SaveAsset, OwnedCarsAreExactAndNeverDoubled) {
    SaveAsset save;
    save.unlockedCars = {"brumix13"};
    save.UnlockCar("brumix13");
    save.UnlockCar("skidlet");
    save.UnlockCar("skidlet");
    EXPECT_EQ(save.unlockedCars, (std::vector<std::string>{"brumix13", "skidlet"}));
    EXPECT_TRUE(save.IsCarUnlocked("skidlet"));
    EXPECT_FALSE(save.IsCarUnlocked("Brumix13"));
    EXPECT_FALSE(save.IsCarUnlocked(""));
}

TEST(SaveAsset, AFileWithoutCarsKeepsTheCarsInMemory) {
    SaveAsset save;
    save.unlockedCars = {"brumix13", "vexspark"};
    ASSERT_TRUE(save.LoadFromJsonString(R"({"coins": -5, "score": 12.25})"));
    EXPECT_EQ(save.Coins(), -5) << "the field itself has no lower bound";
    EXPECT_DOUBLE_EQ(save.TopScore(), 12.25);
    EXPECT_EQ(save.unlockedCars, (std::vector<std::string>{"brumix13", "vexspark"}));
    // The largest 32-bit int is 2147483647, so this number is refused.
    EXPECT_FALSE(save.LoadFromJsonString(R"({"coins": 3000000000})")) << "out of the 32-bit range";
}
