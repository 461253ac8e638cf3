// The merged view and the domain view of a search's rows.
#include "common/errors.h"
#include "common/result_list.h"
#include "documents/export_formats.h"
#include "documents/merged_export.h"
#include "documents/merged_results.h"
#include "web/registrable_domain.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel {
namespace {

ResultRow Row(const std::string& engine, const std::string& phrase, const std::string& url) {
    return {engine, phrase, url, kStatusPending, kImagePending};
}

// Bing and Yahoo agree on one result (with and without "www."); a second phrase finds it again;
// a row without details counts its own engine with no rank.
const std::vector<ResultRow> kRows = {Row("Bing", "fox", "https://www.example.com/a"),
                                      Row("Bing", "fox", "https://news.bbc.co.uk/x"),
                                      Row("Yahoo", "fox", "http://example.com/a?utm_source=y"),
                                      Row("Yahoo", "fox", "https://bbc.co.uk/y"),
                                      Row("Bing", "cat", "https://example.com/a/"),
                                      Row("Brave Search", "cat", "https://127.0.0.1:8080/z")};
const RowDetails kDetails = {
    ResultDetails{2, 1, "Example A", "", {{"Bing", 2}, {"Yahoo", 1}}},
    ResultDetails{1, 1, "BBC X", "", {{"Bing", 1}}},
    ResultDetails{1, 1, "Example A at Yahoo", "", {{"Bing", 2}, {"Yahoo", 1}}},
    ResultDetails{4, 1, "BBC Y", "", {{"Yahoo", 4}}},
    ResultDetails{3, 1, "Example A", "", {{"Bing", 3}}},
    std::nullopt};

TEST(MergedResults, OneEntryPerResultScoredByItsPositions) {
    const std::vector<MergedResult> merged = MergeResults(kRows, kDetails);
    ASSERT_EQ(merged.size(), 4u);
    const MergedResult& a = merged[0];
    EXPECT_EQ(a.Url, "https://www.example.com/a");
    EXPECT_EQ(a.Title, "Example A");
    // Each engine once per phrase: Bing 2 and Yahoo 1 for "fox", Bing 3 for "cat".
    EXPECT_EQ(a.FoundBy, (std::vector<EngineRank>{{"Bing", 2}, {"Yahoo", 1}, {"Bing", 3}}));
    EXPECT_EQ(a.Engines, 2u);
    EXPECT_EQ(a.BestRank, 1);
    EXPECT_DOUBLE_EQ(a.Score, 1.0 / 2 + 1.0 + 1.0 / 3);
    EXPECT_EQ(a.Rows, (std::vector<size_t>{0, 2, 4}));
    EXPECT_EQ(merged[1].Title, "BBC X");
    EXPECT_EQ(merged[2].Title, "BBC Y");
    // A row without details still counts its engine.
    EXPECT_EQ(merged[3].FoundBy, (std::vector<EngineRank>{{"Brave Search", 0}}));
    EXPECT_EQ(merged[3].BestRank, 0);
    EXPECT_DOUBLE_EQ(merged[3].Score, 0.0);
}

TEST(MergedResults, GroupedByRegistrableDomain) {
    const std::vector<MergedResult> merged = MergeResults(kRows, kDetails);
    const std::vector<DomainGroup> domains = GroupByDomain(merged);
    ASSERT_EQ(domains.size(), 3u);
    EXPECT_EQ(domains[0].Domain, "bbc.co.uk");
    EXPECT_EQ(domains[0].Results.size(), 2u);
    EXPECT_EQ(domains[0].Engines, 2u);
    EXPECT_EQ(domains[1].Domain, "127.0.0.1");
    EXPECT_EQ(domains[2].Domain, "example.com");
}

// The details read where a list or a reader keeps them merge as their copies do, also once
// rows are deleted and the ids no longer follow the positions.
TEST(MergedResults, TheStoreReadInPlaceMergesAsItsCopy) {
    ResultList list;
    list.AppendRows(kRows, &kDetails);
    EXPECT_EQ(MergeResults(list), MergeResults(kRows, kDetails));

    ResultDetailsStore byPosition;
    for (size_t row = 0; row < kDetails.size(); ++row) {
        if (kDetails[row]) {
            byPosition.Set(row, *kDetails[row]);
        }
    }
    EXPECT_EQ(MergeResults(kRows, byPosition, [](size_t row) { return RowId(row); }),
              MergeResults(kRows, kDetails));

    // Without the BBC X row, and with a row found by three engines at the end.
    ASSERT_TRUE(list.Remove(1));
    list.Append(Row("Yahoo", "cat", "https://www.example.com/a"));
    ASSERT_TRUE(list.SetDetails(list.IdAt(list.Count() - 1),
                                {5, 1, "", "", {{"Yahoo", 5}, {"Bing", 3}, {"Brave Search", 4}}}));
    const std::vector<MergedResult> merged = MergeResults(list);
    EXPECT_EQ(merged, MergeResults(list.Rows(), list.AllDetails()));
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].Title, "Example A");
    EXPECT_EQ(merged[0].FoundBy,
              (std::vector<EngineRank>{
                  {"Bing", 2}, {"Yahoo", 1}, {"Bing", 3}, {"Yahoo", 5}, {"Brave Search", 4}}));
    EXPECT_EQ(merged[0].Engines, 3u);
    EXPECT_EQ(merged[0].Rows, (std::vector<size_t>{0, 1, 3, 5}));
    EXPECT_EQ(merged[1].Url, "https://bbc.co.uk/y");
    EXPECT_EQ(merged[1].Rows, (std::vector<size_t>{2}));
    EXPECT_EQ(merged[2].FoundBy, (std::vector<EngineRank>{{"Brave Search", 0}}));
    EXPECT_EQ(merged[2].Rows, (std::vector<size_t>{4}));
}

struct DomainCase {
    const char* host;
    const char* domain;
};

class RegistrableDomainTest : public ::testing::TestWithParam<DomainCase> {};

TEST_P(RegistrableDomainTest, ByThePublicSuffixList) {
    EXPECT_EQ(RegistrableDomain(GetParam().host), GetParam().domain);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, RegistrableDomainTest,
    ::testing::Values(DomainCase{"www.Example.COM", "example.com"},
                      DomainCase{"news.bbc.co.uk", "bbc.co.uk"},
                      DomainCase{"a.b.github.io", "b.github.io"},
                      DomainCase{"localhost", "localhost"}, DomainCase{"co.uk", "co.uk"},
                      DomainCase{"10.0.0.1", "10.0.0.1"}, DomainCase{"[::1]", "[::1]"},
                      DomainCase{"example.com.", "example.com"}, DomainCase{"", ""}));

TEST(MergedExport, EachViewInEachTableFormat) {
    const std::vector<MergedResult> merged = MergeResults(kRows, kDetails);
    const std::vector<std::string> csv = MergedViewLines(*FormatForSuffix("csv"), merged);
    ASSERT_EQ(csv.size(), 5u);
    EXPECT_EQ(csv[0], "title,url,found_by,engines,best_rank,score");
    EXPECT_EQ(csv[1],
              "Example A,https://www.example.com/a,\"Bing 2, Yahoo 1, Bing 3\",2,1,1.83333");
    const std::vector<std::string> tsv =
        DomainViewLines(*FormatForSuffix("tsv"), merged, GroupByDomain(merged));
    EXPECT_EQ(tsv[0], "domain\tresults\tengines\turls");
    EXPECT_EQ(tsv[1], "bbc.co.uk\t2\t2\thttps://news.bbc.co.uk/x https://bbc.co.uk/y");
    const std::vector<std::string> json = MergedViewLines(*FormatForSuffix("json"), merged);
    EXPECT_EQ(json.front(), "[");
    EXPECT_EQ(json[1],
              "{\"title\":\"Example A\",\"url\":\"https://www.example.com/a\",\"found_by\":"
              "[{\"engine\":\"Bing\",\"rank\":2},{\"engine\":\"Yahoo\",\"rank\":1},"
              "{\"engine\":\"Bing\",\"rank\":3}],\"engines\":2,\"best_rank\":1,"
              "\"score\":1.8333333333333333},");
    EXPECT_EQ(json.back(), "]");
    EXPECT_THROW(MergedViewLines(HtmlExportFormat(), merged), Error);
}

} // namespace
} // namespace vestrel
