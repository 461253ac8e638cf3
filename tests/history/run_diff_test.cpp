// What changed between two runs, per engine and phrase.
#include "history/run_diff.h"

#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

// Two runs built by hand are compared and the exact list of differences is checked, order
// included, along with the short text for each one. A second test goes the other way for one
// recorded row, turning it into result details and parsing its "found by" text back into engine
// ranks. Both work on values in memory and open no history file.
RecordedRow Row(const std::string& engine, const std::string& phrase, const std::string& url,
                int rank) {
    return {{engine, phrase, url, kStatusPending, kImagePending}, rank, 1, {}, {}, {}};
}

TEST(RunDiffTest, EachResultIsNewGoneMovedOrSame) {
    const std::vector<RecordedRow> older = {
        Row("Bing", "owl", "http://a/", 1), Row("Bing", "owl", "http://b/", 2),
        Row("Bing", "owl", "http://c/", 3), Row("Yahoo", "owl", "http://a/", 1),
        Row("Bing", "fox", "http://f/", 1)};
    const std::vector<RecordedRow> newer = {
        Row("Bing", "owl", "http://b/", 1), Row("Bing", "owl", "http://a/", 2),
        Row("Bing", "owl", "http://d/", 3), Row("Yahoo", "owl", "http://a/", 1),
        // Listed twice (an engine's second page): its best rank counts.
        Row("Yahoo", "owl", "http://a/", 7), Row("Brave", "owl", "http://z/", 1)};
    // The order is part of the check: a group of engine and phrase lists its newer rows first and
    // its gone rows after them, and the group found only in the older run (Bing, fox) comes last.
    // The same address under Bing and Yahoo is two separate results.
    const std::vector<RankDifference> expected = {
        {"Bing", "owl", "http://b/", RankChange::Moved, 2, 1},
        {"Bing", "owl", "http://a/", RankChange::Moved, 1, 2},
        {"Bing", "owl", "http://d/", RankChange::New, std::nullopt, 3},
        {"Bing", "owl", "http://c/", RankChange::Gone, 3, std::nullopt},
        {"Yahoo", "owl", "http://a/", RankChange::Same, 1, 1},
        {"Brave", "owl", "http://z/", RankChange::New, std::nullopt, 1},
        {"Bing", "fox", "http://f/", RankChange::Gone, 1, std::nullopt}};
    EXPECT_EQ(DiffRuns(older, newer), expected);
    EXPECT_TRUE(DiffRuns({}, {}).empty());
    EXPECT_EQ(RankChangeWords(RankChange::Moved), std::string("moved"));
    const std::vector<std::string> marks = {"up 1", "down 1", "new", "gone", "same", "new", "gone"};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(RankChangeText(expected[i]), marks[i]) << i;
    }
}

} // namespace
} // namespace vestrel::test

namespace vestrel::test {
namespace {

// A recorded row's details as the result list keeps them, "found by" read back from its text.
TEST(RecordedDetailsTest, FoundByReadsBackFromItsText) {
    struct Case {
        std::string text;
        std::vector<EngineRank> expected;
    };
    // The rank is what follows the last space, so "Brave Search" keeps its own space. An entry
    // whose rank is not a number, or is too large for an int, is dropped without losing the
    // entries after it.
    for (const Case& c :
         {Case{"Bing 2, Yahoo 5", {{"Bing", 2}, {"Yahoo", 5}}},
          Case{"Brave Search 1", {{"Brave Search", 1}}}, Case{"", {}},
          Case{"Bing two, Yahoo 3", {{"Yahoo", 3}}}, Case{"Bing 99999999999", {}}}) {
        RecordedRow row{{"Bing", "owl", "http://a/", kStatusPending, kImagePending},
                        4,
                        2,
                        "A title",
                        "Its snippet",
                        c.text};
        const ResultDetails details = DetailsOf(row);
        EXPECT_EQ(details.FoundBy, c.expected) << c.text;
        EXPECT_EQ(details.Rank, 4);
        EXPECT_EQ(details.Page, 2);
        EXPECT_EQ(details.Title, "A title");
        EXPECT_EQ(FoundByText(details.FoundBy), c.expected.empty() ? "" : FoundByText(c.expected));
    }
}

} // namespace
} // namespace vestrel::test
