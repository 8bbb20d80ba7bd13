// Weighted draws: the frequencies follow the weights, zero weights never come out while others
// can, and the degenerate tables give a defined answer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/WeightedRandomizer.h"
#include "engine/Log.h"
#include "support/LogCapture.h"

using VexScripts::WeightedRandomizer;
using Table = std::map<std::string, int>;

namespace {
// Each draw adds 1/draws to its entry, so the shares sum to about 1. An entry that never came out
// has no key at all, which lets the caller spot unexpected ones.
std::map<std::string, double> Frequencies(const Table& table, int draws) {
    auto randomizer = WeightedRandomizer<std::string>::From(table);
    std::map<std::string, double> seen;
    for (int i = 0; i < draws; ++i) seen[randomizer.TakeOne()] += 1.0 / draws;
    return seen;
}
}  // namespace

TEST(WeightedRandomizerTest, EachEntryComesOutWithItsShareOfTheTotal) {
    struct Case {
        const char* what;
        Table table;
        std::map<std::string, double> expected;  // entries missing here must never come out
    };
    // The last case adds up to 4,000,000,000, more than a signed 32-bit integer can hold, so the
    // total needs a wider type. In the negative case -4, 2, 2 counts as 0, 2, 2, and b and c get
    // half each.
    const Case cases[] = {
        {"1, 1, 2", {{"a", 1}, {"b", 1}, {"c", 2}}, {{"a", 0.25}, {"b", 0.25}, {"c", 0.5}}},
        {"heavy first in the map", {{"a", 9}, {"b", 1}}, {{"a", 0.9}, {"b", 0.1}}},
        {"zero weights are skipped", {{"a", 0}, {"b", 3}, {"c", 0}, {"d", 1}}, {{"b", 0.75}, {"d", 0.25}}},
        {"single entry", {{"only", 5}}, {{"only", 1.0}}},
        {"all zero: the last of the sorted list", {{"a", 0}, {"b", 0}, {"c", 0}}, {{"c", 1.0}}},
        {"negative weights count as zero", {{"a", -4}, {"b", 2}, {"c", 2}}, {{"b", 0.5}, {"c", 0.5}}},
        {"weights near the 32-bit limit", {{"a", 2'000'000'000}, {"b", 2'000'000'000}}, {{"a", 0.5}, {"b", 0.5}}},
    };
    // With a fixed seed each run makes the same draws, so the tolerance below cannot fail by
    // chance from one run to the next.
    WeightedRandomizer<std::string>::SetSeed(12345);
    for (const Case& c : cases) {
        const auto seen = Frequencies(c.table, 40000);
        for (const auto& [entry, share] : seen)
            EXPECT_TRUE(c.expected.count(entry)) << c.what << ": unexpected " << entry;
        // The loop above finds entries that should not appear; this one finds those that are
        // missing or off. At 40000 draws the standard deviation of a share is at most 0.0025, so
        // 0.015 leaves six of them.
        for (const auto& [entry, share] : c.expected) {
            const auto it = seen.find(entry);
            EXPECT_NEAR(it == seen.end() ? 0.0 : it->second, share, 0.015) << c.what << ": " << entry;
        }
    }
}

TEST(WeightedRandomizerTest, SortOrdersByWeightAndTheSeedFixesTheSequence) {
    const Table table{{"a", 3}, {"b", 1}, {"c", 2}, {"d", 1}};
    // b and d share weight 1 and come out in key order, ahead of c with 2 and a with 3.
    EXPECT_EQ(WeightedRandomizer<std::string>::Sort(table),
              (std::vector<std::pair<std::string, int>>{{"b", 1}, {"d", 1}, {"c", 2}, {"a", 3}}));

    // Every call builds a new randomizer, so an equal result can only come from the seed, which is
    // set on the class and not on an object.
    auto draw = [&] {
        auto r = WeightedRandomizer<std::string>::From(table);
        std::string s;
        for (int i = 0; i < 32; ++i) s += r.TakeOne();
        return s;
    };
    WeightedRandomizer<std::string>::SetSeed(99);
    const std::string first = draw();
    WeightedRandomizer<std::string>::SetSeed(99);
    EXPECT_EQ(draw(), first);
}

TEST(WeightedRandomizerTest, AnEmptyTableGivesADefaultEntryAndLogsAnError) {
    vx::test::LogCapture log;
    const std::map<int, int> empty;
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((WeightedRandomizer<int, std::map<int, int>>::From(empty).TakeOne()), 0);
    const std::vector<std::string> errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("empty"), std::string::npos);
}

TEST(WeightedRandomizerTest, TheCallersTableIsReadAtEachDraw) {
    Table table{{"old", 1}};
    auto randomizer = WeightedRandomizer<std::string>::From(table);
    EXPECT_EQ(randomizer.TakeOne(), "old");
    // The randomizer looks at the caller's table and not at a copy, so the table has to outlive
    // it.
    table = {{"new", 1}};
    EXPECT_EQ(randomizer.TakeOne(), "new");
}
