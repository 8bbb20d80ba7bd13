/*
 * Collects what one listener hears from an observed value, so the writes that must stay silent
 * show up as gaps in the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/VexObservedValue.h"

TEST(VexObservedValue, OnlyARealChangeIsAnnounced) {
    VexScripts::VexObservedValue<std::string> v("a");
    std::vector<std::string> seen;
    const int id = v.AddOnValueChanged([&](const std::string& s) { seen.push_back(s); });
    v.SetValue("a");
    v.SetValue("b");
    v.SetValueWithoutNotification("c");
    // The silent write already stored "c", so this write changes nothing.
    v.SetValue("c");
    v.SetValue("d");
    v.RemoveOnValueChanged(id);
    v.SetValue("e");
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(v.Value(), "e");
}
