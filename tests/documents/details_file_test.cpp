// The details file beside a saved search: each row's details come back with their row, and a
// file that is not its saved search's gives none.
#include "common/errors.h"
#include "common/line_file.h"
#include "common/result_list.h"
#include "documents/details_file.h"
#include "documents/saved_search.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel {
namespace {

ResultRow Row(const std::string& engine, const std::string& url) {
    return {engine, "fox", url, kStatusPending, kImagePending};
}

class DetailsFileTest : public ::testing::Test {
protected:
    test::TempDir dir_;
    const std::string search_ = dir_.File("links.vsrk");
    const std::vector<ResultRow> rows_ = {Row("Bing", "https://a.example/"),
                                          Row("Yahoo", "https://b.example/"),
                                          Row("Bing", "https://c.example/")};
    // Bytes a field must carry: tabs, line breaks, backslashes, a byte that is not UTF-8.
    const RowDetails details_ = {
        ResultDetails{1, 1, "A\ttitle\\n", "line\r\nbreak \xe9", {{"Bing", 1}, {"Ya\thoo", 4}}},
        std::nullopt, ResultDetails{12, 2, "", "", {}}};
};

TEST_F(DetailsFileTest, RowsComeBackWithTheirDetails) {
    WriteDetailsFile(search_, rows_, details_);
    EXPECT_EQ(DetailsFilePath(search_), search_ + ".details");
    EXPECT_EQ(ReadDetailsFile(search_, rows_), details_);
    const std::vector<std::string> lines = ReadLines(DetailsFilePath(search_));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Vestrel details 1");
    EXPECT_EQ(lines[3], "-");
}

TEST_F(DetailsFileTest, AFileOfOtherRowsIsLeftUnread) {
    WriteDetailsFile(search_, rows_, details_);
    // Another program removed a row, or changed an engine: the details are not these rows'.
    EXPECT_TRUE(ReadDetailsFile(search_, {rows_[0], rows_[1]}).empty());
    std::vector<ResultRow> renamed = rows_;
    renamed[1].Caption = "Brave Search";
    EXPECT_TRUE(ReadDetailsFile(search_, renamed).empty());
    // Verify's statuses and rewritten addresses keep them.
    std::vector<ResultRow> verified = rows_;
    verified[0].Status = kStatusPassed;
    verified[2].Url = "https://c.example/moved";
    EXPECT_EQ(ReadDetailsFile(search_, verified), details_);
    // A line that is not a details line spoils the whole file.
    std::vector<std::string> lines = ReadLines(DetailsFilePath(search_));
    lines[4] = "x\t1\tt\ts";
    WriteLines(DetailsFilePath(search_), lines);
    EXPECT_TRUE(ReadDetailsFile(search_, rows_).empty());
    WriteLines(DetailsFilePath(search_), {"something else"});
    EXPECT_TRUE(ReadDetailsFile(search_, rows_).empty());
}

TEST_F(DetailsFileTest, RowsWithoutDetailsLeaveNoFile) {
    WriteDetailsFile(search_, rows_, details_);
    WriteDetailsFile(search_, rows_, {});
    EXPECT_FALSE(std::filesystem::exists(DetailsFilePath(search_)));
    WriteDetailsFile(search_, rows_, {std::nullopt, std::nullopt, std::nullopt});
    EXPECT_FALSE(std::filesystem::exists(DetailsFilePath(search_)));
    EXPECT_TRUE(ReadDetailsFile(search_, rows_).empty());
}

// Written from a result list's store and read straight into one, the details are the same
// bytes and come back to the same rows, into an empty list and after rows already there.
TEST_F(DetailsFileTest, TheListsStoreGoesOutAndComesBackWhole) {
    WriteDetailsFile(search_, rows_, details_);
    const std::string written = ReadFileBytes(DetailsFilePath(search_));
    ResultList list;
    list.AppendRows(rows_, &details_);
    WriteDetailsFile(search_, list);
    EXPECT_EQ(ReadFileBytes(DetailsFilePath(search_)), written);

    ResultDetailsStore store;
    ASSERT_TRUE(ReadDetailsFile(search_, rows_, store));
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(store.Get(0), details_[0]);
    EXPECT_EQ(store.Get(2), details_[2]);
    ResultList opened;
    opened.AppendRows(rows_, std::move(store));
    EXPECT_EQ(opened.AllDetails(), details_);

    ResultList after;
    after.Append(Row("Brave", "https://first.example/"));
    ASSERT_TRUE(ReadDetailsFile(search_, rows_, store));
    after.AppendRows(rows_, std::move(store));
    const RowDetails expected = {std::nullopt, details_[0], details_[1], details_[2]};
    EXPECT_EQ(after.AllDetails(), expected);
    EXPECT_EQ(after.DetailsAt(1), details_[0]);

    // A file that stops being the rows' halfway leaves the store empty, not half filled.
    std::vector<std::string> lines = ReadLines(DetailsFilePath(search_));
    lines.pop_back();
    WriteLines(DetailsFilePath(search_), lines);
    EXPECT_FALSE(ReadDetailsFile(search_, rows_, store));
    EXPECT_EQ(store.size(), 0u);
    lines.push_back("3\t1\tt\ts\tBing"); // an engine without its rank
    WriteLines(DetailsFilePath(search_), lines);
    EXPECT_FALSE(ReadDetailsFile(search_, rows_, store));
    EXPECT_EQ(store.size(), 0u);
    lines.back() = "3\t1\tt\ts\tBing\t2";
    lines.push_back("-"); // a line more than rows
    WriteLines(DetailsFilePath(search_), lines);
    EXPECT_FALSE(ReadDetailsFile(search_, rows_, store));
    lines.pop_back();
    WriteLines(DetailsFilePath(search_), lines);
    EXPECT_TRUE(ReadDetailsFile(search_, rows_, store));
    EXPECT_EQ(store.Get(2), (ResultDetails{3, 1, "t", "s", {{"Bing", 2}}}));
}

// Read side by side with its saved search, the details file gives the rows' details only when
// the whole saved search was read and the file is its rows'.
TEST_F(DetailsFileTest, ASavedSearchAndItsDetailsAreReadTogether) {
    SearchDocument document;
    document.Keywords = "fox";
    document.Rows = rows_;
    WriteSearchFile(search_, document);
    WriteDetailsFile(search_, rows_, details_);
    SearchWithDetails read = ReadSearchWithDetails(search_);
    EXPECT_FALSE(read.Reading.Failed());
    EXPECT_EQ(read.Reading.Document, document);
    ASSERT_EQ(read.Details.size(), 2u);
    EXPECT_EQ(read.Details.Get(0), details_[0]);
    EXPECT_EQ(read.Details.FoundCountOf(0), 2u);
    EXPECT_EQ(read.Details.FoundByText(0), "Bing 1, Ya\thoo 4");
    EXPECT_EQ(read.Details.FoundCountOf(1), 0u);
    EXPECT_EQ(read.Details.FoundByText(2), "");

    // A row line cut short: the rows before it open, without details.
    std::vector<std::string> lines = ReadLines(search_);
    lines.back() = "Bing@fox";
    WriteLines(search_, lines);
    read = ReadSearchWithDetails(search_);
    EXPECT_TRUE(read.Reading.Failed());
    EXPECT_EQ(read.Reading.Document.Rows.size(), 2u);
    EXPECT_EQ(read.Details.size(), 0u);

    // Other rows than the details file's: no details.
    document.Rows.pop_back();
    WriteSearchFile(search_, document);
    read = ReadSearchWithDetails(search_);
    EXPECT_FALSE(read.Reading.Failed());
    EXPECT_EQ(read.Details.size(), 0u);
    std::filesystem::remove(DetailsFilePath(search_));
    EXPECT_EQ(ReadSearchWithDetails(search_).Reading.Document, document);
    std::filesystem::remove(search_);
    EXPECT_THROW(ReadSearchWithDetails(search_), FileOpenError);
}

// The saved search itself stays the four fields a row it always was.
TEST_F(DetailsFileTest, TheSavedSearchKeepsItsFormat) {
    SearchDocument document;
    document.Keywords = "fox";
    document.Rows = rows_;
    WriteSearchFile(search_, document);
    const std::string before = ReadFileBytes(search_);
    WriteDetailsFile(search_, rows_, details_);
    EXPECT_EQ(ReadFileBytes(search_), before);
    EXPECT_EQ(ReadSearchFile(search_).Document.Rows, rows_);
}

} // namespace
} // namespace vestrel
