// The session records every search that ends in the run history, and a pass the statuses of a
// recorded run's rows; a history that cannot be used is told once and costs no row.
#include "history/run_history.h"
#include "search/harvest_fixture.h"
#include "support/test_server.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

class SessionHistoryTest : public ::testing::Test, public SessionFixture {
protected:
    SessionHistoryTest() {
        server.Get("/serp",
                   TestServer::Text("<a href=\"" + server.Url("/a") + "\">a</a> <a href=\"" +
                                    server.Url("/gone") + "\">g</a>"));
        server.Get("/serp2", TestServer::Text("<a href=\"" + server.Url("/b") + "\">b</a>"));
        server.Get("/a", TestServer::Text("a"));
        server.Get("/b", TestServer::Text("b"));
        server.Get("/gone", TestServer::Text("no", 404));
        WriteLines(paths.EngineListPath(), {"Local," + server.Url("/serp") + "?q=,@",
                                            "Other," + server.Url("/serp2") + "?q=,&x=1"});
        WriteLines(paths.ExclusionPath(), {});
        session->SetHistory(history);
        session->SetHistoryNotice(
            [this](const std::string& problem) { notices.push_back(problem); });
    }

    TestServer server;
    std::string history = dir.File("history.sqlite");
    std::vector<std::string> notices;
};

TEST_F(SessionHistoryTest, ASearchIsRecordedAndAPassMarksItsRows) {
    SearchRequest request;
    request.Whole1 = true;
    session->RunSearch({"owl", "fox"}, request);
    ASSERT_EQ(session->Rows().Count(), 3u);
    ASSERT_NE(session->RecordedRun(), 0);
    {
        RunHistory read(history);
        const RunRecord run = read.Load(session->RecordedRun());
        EXPECT_EQ(run.Summary.Phrases, (std::vector<std::string>{"owl", "fox"}));
        ASSERT_EQ(run.Summary.Engines.size(), 2u);
        EXPECT_EQ(run.Summary.Engines[1],
                  (RecordedEngine{"Other", server.Url("/serp2") + "?q=", "&x=1"}));
        EXPECT_TRUE(run.Summary.Whole);
        EXPECT_EQ(run.Summary.Outcome, kRunCompleted);
        EXPECT_EQ(run.Outcomes.size(), 4u);
        ASSERT_EQ(run.Rows.size(), 3u);
        EXPECT_EQ(run.Rows[0].Row, session->Rows().At(0));
        // Each row's details as the search found them.
        EXPECT_EQ(run.Rows[1].Rank, 2); // Local's second link for "owl"
        EXPECT_EQ(run.Rows[1].Page, 1);
        EXPECT_EQ(run.Rows[1].Title, "g");
        EXPECT_EQ(run.Rows[2].Rank, 1);
        EXPECT_EQ(run.Rows[2].FoundBy, "Other 1");
    }
    // A row deleted before the pass keeps its recorded status; the others get theirs.
    session->Rows().Remove(0);
    session->VerifyRows();
    const RunRecord marked = RunHistory(history).Load(session->RecordedRun());
    EXPECT_EQ(marked.Rows[0].Row.Status, kStatusPending);
    EXPECT_EQ(marked.Rows[1].Row.Status, kStatusFailed);
    EXPECT_EQ(marked.Rows[2].Row.Status, kStatusPassed);
    EXPECT_TRUE(notices.empty());
}

// Rows listed again (a saved search opened) find the run they came from.
TEST_F(SessionHistoryTest, RowsListedAgainFindTheirRun) {
    session->RunSearch({"owl"}, SearchRequest());
    const HistoryRunId run = session->RecordedRun();
    const std::vector<ResultRow> rows = session->Rows().Rows();
    session->Rows().Clear();
    session->Rows().AppendRows(rows);
    session->VerifyRows();
    EXPECT_EQ(session->RecordedRun(), run);
    EXPECT_EQ(RunHistory(history).Load(run).Rows[1].Row.Status, kStatusFailed);
    EXPECT_EQ(RunHistory(history).ListRuns().size(), 1u);
}

TEST_F(SessionHistoryTest, AStoppedSearchIsRecordedAsStopped) {
    port.OnStatus("Adding " + server.Url("/a"), [&] { session->RequestStop(); });
    session->RunSearch({"owl", "fox"}, SearchRequest());
    const std::vector<RunSummary> runs = RunHistory(history).ListRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Outcome, kRunStopped);
    EXPECT_EQ(runs[0].RowCount, std::int64_t(session->Rows().Count()));
}

TEST_F(SessionHistoryTest, AHistoryThatCannotBeUsedCostsNoRow) {
    const std::string garbage(4096, 'x');
    std::ofstream(history, std::ios::binary) << garbage;
    session->RunSearch({"owl"}, SearchRequest());
    EXPECT_EQ(session->Rows().Count(), 3u);
    EXPECT_EQ(session->RecordedRun(), 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(
        notices[0].rfind("cannot record the run in the history " + history + ": it is damaged", 0),
        0u)
        << notices[0];
    EXPECT_EQ(port.StatusText(), "Completed Search; " + notices[0]);
    // Not told again for the pass; the rows are marked as ever.
    session->VerifyRows();
    EXPECT_EQ(notices.size(), 2u); // a pass is a run of its own: told once for it
    EXPECT_EQ(session->Rows().At(0).Status, kStatusPassed);
}

TEST_F(SessionHistoryTest, WithoutAHistoryNothingIsRecorded) {
    session->SetHistory({});
    session->RunSearch({"owl"}, SearchRequest());
    session->VerifyRows();
    EXPECT_EQ(session->RecordedRun(), 0);
    EXPECT_FALSE(std::filesystem::exists(history));
}

} // namespace
} // namespace vestrel::test
