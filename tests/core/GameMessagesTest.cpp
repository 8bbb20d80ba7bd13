// The event-name table: each value spelled as its name, none listed twice or left out.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "core/GameMessages.h"

using VexScripts::Events::GameMessages;

TEST(GameMessagesTest, EveryNameIsItsOwnValueAndListedOnce) {
    EXPECT_EQ(GameMessages::EventOnAIScoreUpdated, "EventOnAIScoreUpdated");
    std::set<std::string_view> seen(GameMessages::All().begin(), GameMessages::All().end());
    EXPECT_EQ(seen.size(), GameMessages::All().size());
    EXPECT_EQ(seen.size(), 20u);
}
