// The rows' records of a journal: what a list goes through (rows joining and leaving, details
// set, "found by" growing or changing) reads back as the list stood, details and all; details are
// written without the fields that say nothing; a journal of rows without details reads as before.
#include "common/rows_journal.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

ResultRow Row(const std::string& engine, const std::string& url) {
    return {engine, "owl", url, kStatusPending, kImagePending};
}

// The records the journal holds, read back.
std::vector<JournalRecord> Records(const std::string& path) {
    return ReadJournal(path).Records;
}

JournalRows Apply(const std::vector<JournalRecord>& records) {
    JournalRows back;
    for (const JournalRecord& record : records) {
        EXPECT_TRUE(IsRowRecord(record)) << record.Kind;
        EXPECT_TRUE(ApplyRowRecord(record, back)) << record.Kind;
    }
    return back;
}

// Rows read back from their own records, without details.
JournalRows RowsOf(const std::vector<ResultRow>& rows) {
    JournalRows back;
    for (const ResultRow& row : rows) {
        EXPECT_TRUE(ApplyRowRecord(RowRecord(row), back));
    }
    return back;
}

TEST(RowsJournalTest, WhatTheListWentThroughReadsBackDetailsAndAll) {
    const ResultDetails tab{2, 1, "Tab\there", "Line\nbreak \\ back", {{"A", 2}}};
    struct Case {
        const char* name;
        std::function<void(ResultList&)> steps;
    };
    const std::vector<Case> cases = {
        {"rows without details",
         [](ResultList& rows) {
             rows.Append(Row("A", "http://a/1"));
             rows.Append(Row("A", "http://a/2"));
         }},
        {"details of each row, texts with tabs and line breaks",
         [&](ResultList& rows) {
             rows.SetDetails(rows.Append(Row("A", "http://a/1")), {1, 1, "One", "", {{"A", 1}}});
             rows.SetDetails(rows.Append(Row("A", "http://a/2")), tab);
             rows.Append(Row("A", "http://a/3")); // none
         }},
        {"a row whose details come after later rows joined",
         [](ResultList& rows) {
             const RowId first = rows.Append(Row("A", "http://a/1"));
             rows.Append(Row("A", "http://a/2"));
             rows.Append(Row("A", "http://a/3"));
             rows.SetDetails(first, {1, 1, "One", "Its snippet", {{"A", 1}}});
         }},
        {"found by growing, then changed in the middle, then emptied",
         [](ResultList& rows) {
             const RowId a = rows.Append(Row("A", "http://a/1"));
             rows.SetDetails(a, {1, 1, "One", "", {{"A", 1}}});
             const RowId b = rows.Append(Row("B", "http://a/1?utm_source=b"));
             rows.SetDetails(b, {4, 1, "", "", {{"A", 1}, {"B", 4}}});
             rows.SetFoundBy(a, {{"A", 1}, {"B", 4}});
             rows.SetFoundBy(a, {{"A", 1}, {"B", 4}, {"C", 9}});
             rows.SetFoundBy(b, {{"A", 1}, {"B", 4}, {"C", 9}});
             rows.SetFoundBy(a, {{"A", 1}, {"D", 3}, {"C", 9}});
             rows.SetFoundBy(b, {});
         }},
        {"a found by that names other engines than the row's, or its own at another rank",
         [](ResultList& rows) {
             rows.SetDetails(rows.Append(Row("A", "http://a/1")), {3, 2, "T", "S", {{"B", 3}}});
             rows.SetDetails(rows.Append(Row("A", "http://a/2")), {3, 2, "T", "S", {{"A", 1}}});
             rows.SetDetails(rows.Append(Row("A", "http://a/3")), {0, 0, "", "", {}});
         }},
        {"rows leaving and the list cleared",
         [&](ResultList& rows) {
             rows.SetDetails(rows.Append(Row("A", "http://a/1")), tab);
             rows.Clear();
             rows.SetDetails(rows.Append(Row("A", "http://a/1")), {1, 1, "One", "", {{"A", 1}}});
             rows.Append(Row("A", "http://a/2"));
             rows.SetDetails(rows.Append(Row("A", "http://a/3")), {3, 1, "Three", "", {{"A", 3}}});
             rows.Remove(1);
             rows.SetFoundBy(rows.IdAt(0), {{"A", 1}, {"B", 2}});
             rows.Remove(0);
         }},
        {"a block of rows that join with their details",
         [&](ResultList& rows) {
             rows.Append(Row("A", "http://a/0"));
             const RowDetails details = {tab, std::nullopt};
             rows.AppendRows({Row("A", "http://a/1"), Row("A", "http://a/2")}, &details);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("run.journal");
        ResultList rows;
        {
            JournalFile file(path);
            file.Begin();
            const RowsJournal journal(rows, file);
            c.steps(rows);
            file.Sync();
        }
        JournalRows back = Apply(Records(path));
        EXPECT_EQ(back.Rows, rows.Rows());
        EXPECT_EQ(back.AllDetails(), rows.AllDetails());
        // Taken by a list as a run that goes on takes them, deleted rows or none.
        ResultList again;
        again.AppendRows(back.Rows, back.TakeDetails());
        EXPECT_EQ(again.AllDetails(), rows.AllDetails());
        EXPECT_EQ(back.Details.size(), 0u);
    }
}

TEST(RowsJournalTest, DetailsAreWrittenWithoutTheFieldsThatSayNothing) {
    const ResultRow row = Row("Bing", "http://a/1");
    struct Case {
        ResultDetails details;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        // Found by its own engine alone, at its own rank: understood.
        {{7, 1, "Title", "Snippet", {{"Bing", 7}}}, {"0", "7", "1", "Title", "Snippet"}},
        {{7, 1, "Title", "", {{"Bing", 7}}}, {"0", "7", "1", "Title"}},
        {{7, 1, "", "", {{"Bing", 7}}}, {"0", "7", "1"}},
        // Anything else is written out.
        {{7, 1, "Title", "", {{"Bing", 7}, {"Yahoo", 2}}},
         {"0", "7", "1", "Title", "", "Bing", "7", "Yahoo", "2"}},
        {{7, 1, "", "", {}}, {"0", "7", "1", "", "", ""}},
    };
    for (const Case& c : cases) {
        const JournalRecord record = DetailsRecord(0, row, c.details);
        EXPECT_EQ(record.Fields, c.fields);
        // And reads back whole.
        JournalRows rows = RowsOf({row});
        ASSERT_TRUE(ApplyRowRecord(record, rows));
        const RowDetails details = rows.AllDetails();
        ASSERT_EQ(details.size(), 1u);
        EXPECT_EQ(details[0], c.details);
    }
    // A change of "found by" names only what follows the entries it keeps.
    EXPECT_EQ(FoundByRecord(3, 1, {{"Bing", 7}, {"Yahoo", 2}}).Fields,
              (std::vector<std::string>{"3", "1", "Yahoo", "2"}));
}

TEST(RowsJournalTest, RecordsThatDoNotFitTheRowsAreRefused) {
    const std::vector<JournalRecord> refused = {
        {"det", {"1", "1", "1"}},              // there is one row only
        {"det", {"0", "x", "1"}},              // a rank that is no number
        {"det", {"0", "1"}},                   // no page
        {"det", {"0", "1", "1", "", "", "A"}}, // an engine without its rank
        {"found", {"0", "0", "A", "1"}},       // the row has no details to change
    };
    for (const JournalRecord& record : refused) {
        JournalRows rows = RowsOf({Row("A", "http://a/1")});
        EXPECT_FALSE(ApplyRowRecord(record, rows)) << EncodeJournalRecord(record);
    }
    JournalRows rows = RowsOf({Row("A", "http://a/1")});
    ASSERT_TRUE(ApplyRowRecord({"det", {"0", "1", "1"}}, rows));
    EXPECT_FALSE(ApplyRowRecord({"found", {"0", "2", "B", "1"}}, rows)); // keeps 2 of 1
}

// Every row of a list of many, written as it goes: each row once and in order, with its
// details, the very bytes of the same records written at once; only the rows after the last
// whole write wait for the caller's Flush.
TEST(RowsJournalTest, EveryRowOfManyReachesTheFileAsItGoesAndReadsBack) {
    ResultList rows;
    for (int k = 0; k < 3 * 1024 + 5; ++k) {
        const RowId id = rows.Append(Row("A", "http://a/" + std::to_string(k)));
        if (k % 3 != 0) {
            rows.SetDetails(id, {k, 1, "Title " + std::to_string(k), "", {{"A", k}}});
        }
    }
    TempDir dir;
    const std::string path = dir.File("run.journal");
    const std::string whole = dir.File("whole.journal");
    {
        JournalFile file(path);
        file.Begin();
        JournalEveryRow(rows, file);
        const JournalRows early = Apply(Records(path));
        EXPECT_EQ(early.Rows.size(), 3u * 1024);
        file.Flush();
        JournalFile at(whole);
        at.Begin();
        for (size_t row = 0; row < rows.Count(); ++row) {
            at.Add(RowRecord(rows.At(row)));
            if (const std::optional<ResultDetails> details = rows.DetailsAt(row)) {
                at.Add(DetailsRecord(0, rows.At(row), *details));
            }
        }
        at.Flush();
    }
    const JournalRows back = Apply(Records(path));
    EXPECT_EQ(back.Rows, rows.Rows());
    EXPECT_EQ(back.AllDetails(), rows.AllDetails());
    EXPECT_EQ(ReadBytes(path), ReadBytes(whole));
}

} // namespace
} // namespace vestrel::test
