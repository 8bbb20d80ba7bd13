/*
 * Checks that a record's Describe, which pairs JSON names with members, serves both for writing
 * the record out and for overwriting an existing one in place.
 */
#include <gtest/gtest.h>

#include "engine/JsonUtility.h"

using namespace vx::engine;

namespace {
struct Sample {
    VX_RECORD(Sample)
public:
    std::string name = "x";
    int count = 1;
    double score = 0;
    std::vector<std::string> items{"a"};
    static void Describe(Describer<Sample>& d) {
        d.Field("name", &Sample::name);
        d.Field("count", &Sample::count);
        d.Field("score", &Sample::score);
        d.Field("items", &Sample::items);
    }
};
VX_REGISTER(Sample)
}  // namespace

TEST(JsonUtility, WritesDeclaredFieldsInDeclarationOrder) {
    Sample s;
    s.score = 12.5;
    EXPECT_EQ(JsonUtility::ToJson(s), R"({"name":"x","count":1,"score":12.5,"items":["a"]})");
}

TEST(JsonUtility, OverwriteChangesOnlyNamedFieldsAndRejectsBadText) {
    Sample s;
    s.items = {"kept"};
    std::string error;
    // "unknown" matches no described field and is passed over without failing the call, and the
    // integer 3 is accepted for the double member score.
    ASSERT_TRUE(JsonUtility::FromJsonOverwrite(R"({"count": 5, "unknown": true, "score": 3})", s, &error)) << error;
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.score, 3);
    EXPECT_EQ(s.items, std::vector<std::string>{"kept"});
    EXPECT_FALSE(JsonUtility::FromJsonOverwrite("{\"count\": ", s, &error));
    // This text parses, but a string does not fit an int member. The error must name the field,
    // and count must still hold the 5 set above.
    EXPECT_FALSE(JsonUtility::FromJsonOverwrite(R"({"count": "five"})", s, &error));
    EXPECT_NE(error.find("field 'count': expected an integer"), std::string::npos) << error;
    EXPECT_EQ(s.count, 5);
}
