// The run history's file: what is recorded reads back byte for byte, runs are listed, found,
// pruned and named, several writers share it, and a locked, full, damaged or newer history is
// named and left as it was.
#include "history/history_error.h"
#include "history/history_schema.h"
#include "history/run_history.h"
#include "support/file_bytes.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vestrel::test {
namespace {

// A run history is driven through a real SQLite file in a temporary folder, and what comes back is
// checked from the same or a fresh connection. The helpers build a row, wrap rows into a finished
// run whose ranks follow their list order, and turn a HistoryError into its text. The first tests
// cover reading back, listing, pruning, names and ranks. The later ones put the file under strain:
// writers in threads, a killed process, a held lock, foreign bytes, other schema versions and a
// full disk. These expect a named problem or an intact file with the earlier runs still in it.
RecordedRow Row(const std::string& engine, const std::string& phrase, const std::string& url,
                std::optional<int> rank = std::nullopt) {
    return {{engine, phrase, url, kStatusPending, kImagePending}, rank, std::nullopt, {}, {}, {}};
}

// Builds a completed run of five seconds. Rows need no rank of their own, because RankByListOrder
// numbers them from 1 within each engine and phrase. A test that needs pages, outcomes or statuses
// sets them on the returned record before recording it.
RunRecord MakeRun(std::vector<std::string> phrases, std::vector<RecordedRow> rows,
                  std::int64_t started = 1'700'000'000,
                  std::vector<std::string> engines = {"Bing"}) {
    RunRecord run;
    run.Summary.Started = started;
    run.Summary.Ended = started + 5;
    run.Summary.Phrases = std::move(phrases);
    for (const std::string& title : engines) {
        run.Summary.Engines.push_back({title, "http://" + title + ".example/?q=", "&x=1"});
    }
    run.Summary.Outcome = kRunCompleted;
    run.Summary.EndText = "Completed Search";
    run.Rows = std::move(rows);
    RankByListOrder(run.Rows);
    return run;
}

// Catches HistoryError alone, so an exception of another type escapes and fails the test. When
// nothing is thrown the result is "no error", which matches none of the messages the tests look
// for.
std::string ProblemOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const HistoryError& e) {
        return e.what();
    }
    return "no error";
}

// `path` is initialized from `dir`, so `dir` must stay declared first. The folders data/Vestrel do
// not exist at the start: a test that opens a RunHistory first leaves their creation to it, while
// one that writes the file itself has to create them beforehand.
class RunHistoryTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("data/Vestrel/history.sqlite");
};

TEST_F(RunHistoryTest, ARunReadsBackAsItWasRecorded) {
    // The bytes \xe9, \xff and \x80 are not valid UTF-8 here, so the run reads back equal only if
    // text is stored as raw bytes, with no conversion or repair.
    RunRecord run = MakeRun({"heat pump", "caf\xe9 \xff"},
                            {Row("Bing", "heat pump", "http://a.example/1"),
                             Row("Bing", "heat pump", "http://b.example/\x80"),
                             Row("Yahoo", "heat pump", "http://a.example/1")},
                            1'700'000'000, {"Bing", "Yahoo"});
    run.Rows[1].Page = 2;
    run.Rows[1].Title = "B \xc3\xa9";
    run.Rows[1].Snippet = "what it says";
    run.Rows[1].FoundBy = "Bing 2, Yahoo 5";
    run.Rows[2].Row.Status = kStatusPassed;
    run.Rows[2].Row.ImageIndex = kImagePassed;
    run.Summary.Pages = 3;
    run.Summary.ResultsOnly = true;
    run.Summary.Whole = true;
    EngineOutcome outcome;
    outcome.Engine = "Yahoo";
    outcome.Phrase = "heat pump";
    outcome.Verdict = EngineVerdict::Blocked;
    outcome.Status = 429;
    outcome.Reason = "HTTP 429";
    outcome.Page = 2;
    run.Outcomes = {outcome};

    // The id outlives the block, but the connection that recorded the run does not, so the load
    // below has to come from the file.
    HistoryRunId id = 0;
    {
        RunHistory history(path);
        id = history.Record(run);
    }
    RunHistory again(path);
    const RunRecord read = again.Load(id);
    run.Summary.Id = id;
    run.Summary.RowCount = 3;
    EXPECT_EQ(read.Summary.Phrases, run.Summary.Phrases);
    EXPECT_EQ(read.Summary.Engines, run.Summary.Engines);
    EXPECT_EQ(read.Summary.Pages, 3);
    EXPECT_TRUE(read.Summary.ResultsOnly);
    EXPECT_TRUE(read.Summary.Whole);
    EXPECT_EQ(read.Summary.RowCount, 3);
    EXPECT_EQ(read.Summary.Started, 1'700'000'000);
    EXPECT_EQ(read.Rows, run.Rows);
    EXPECT_EQ(read.Outcomes, run.Outcomes);
    // Yahoo's row is third in the list yet has rank 1, since counting starts again for each engine
    // and phrase.
    EXPECT_EQ((std::vector<int>{*read.Rows[0].Rank, *read.Rows[1].Rank, *read.Rows[2].Rank}),
              (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(again.IntegrityCheck(), "ok");
    // Shared by several programs at once.
    sqlite3* db = nullptr;
    // Opened through SQLite directly, with none of the program's own settings applied. Write-ahead
    // logging is stored in the database file, so a plain connection reports it too.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    // The statement has to be finalized first: sqlite3_close refuses to close a connection that
    // still has one.
    sqlite3_finalize(mode);
    sqlite3_close(db);
}

TEST_F(RunHistoryTest, RunsAreListedFoundPrunedAndDeleted) {
    RunHistory history(path);
    const auto rows = [](const std::string& url) {
        return std::vector<RecordedRow>{Row("Bing", "owl", url)};
    };
    // The first and third runs hold the same row and differ in start time, which lets the search
    // below show which of them it prefers.
    const HistoryRunId first = history.Record(MakeRun({"owl"}, rows("http://a/"), 1000));
    const HistoryRunId second = history.Record(MakeRun({"owl"}, rows("http://b/"), 2000));
    const HistoryRunId third = history.Record(MakeRun({"owl"}, rows("http://a/"), 3000));
    std::vector<RunSummary> listed = history.ListRuns();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].Id, first);
    EXPECT_EQ(listed[2].Id, third);
    EXPECT_EQ(listed[1].Phrases, std::vector<std::string>{"owl"});
    EXPECT_EQ(listed[1].Engines.at(0).Title, "Bing");

    // The newest run of the same rows.
    EXPECT_EQ(history.FindRunWithRows({rows("http://a/")[0].Row}), third);
    EXPECT_EQ(history.FindRunWithRows({rows("http://c/")[0].Row}), std::nullopt);

    // The 0 is the row's position in the run's list, counted from zero, unlike ranks, which start
    // at 1.
    history.RecordStatuses(second, {{0, kStatusFailed, kImageFailed}});
    EXPECT_EQ(history.Load(second).Rows[0].Row.Status, kStatusFailed);

    // The first argument is how many of the newest runs to keep, the second a start time up to and
    // including which runs are removed. Runs begun at 1000, 2000 and 3000 lose the first here, and
    // the next call drops the one from 2000.
    EXPECT_EQ(history.Prune(std::nullopt, 1000), 1); // begun at 1000 or before
    EXPECT_EQ(history.Prune(1, std::nullopt), 1);    // only the newest stays
    listed = history.ListRuns();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Id, third);
    // The result counts runs actually removed, so an id that does not exist adds nothing and
    // raises no error.
    EXPECT_EQ(history.Delete({third, 999}), 1);
    EXPECT_TRUE(history.ListRuns().empty());
    EXPECT_NE(ProblemOf([&] { history.Load(third); }).find("no run"), std::string::npos);
}

TEST_F(RunHistoryTest, RunNames) {
    std::vector<RunSummary> runs(4);
    // Ids run from 10 to 13, so that an id cannot be mistaken for an index into the list.
    for (size_t i = 0; i < runs.size(); ++i) {
        runs[i].Id = HistoryRunId(i + 10);
        runs[i].Phrases = {"owl"};
        runs[i].Engines = {{"Bing", "", ""}};
    }
    runs[2].Phrases = {"fox"}; // run 12 asked something else
    runs[3].Phrases = {"owl"};
    struct Case {
        std::string name;
        HistoryRunId expected; // 0: refused
    };
    // "previous" starts from the latest run, 13, and looks back for one with the same phrases: 12
    // asked "fox" and is passed over, so 11 is the answer. "9" is a proper number but no run has
    // it, and the last name does not fit in 64 bits.
    for (const Case& c :
         {Case{"latest", 13}, Case{"previous", 11}, Case{"12", 12}, Case{"10", 10}, Case{"9", 0},
          Case{"", 0}, Case{"x1", 0}, Case{"99999999999999999999", 0}}) {
        if (c.expected == 0) {
            EXPECT_THROW(ResolveRunName(runs, c.name), Error) << c.name;
        } else {
            EXPECT_EQ(ResolveRunName(runs, c.name), c.expected) << c.name;
        }
    }
    // No earlier run of the same question: the one just before.
    runs[1].Phrases = runs[0].Phrases = {"bat"};
    EXPECT_EQ(ResolveRunName(runs, "previous"), 12);
    // With a single run there is nothing before it, so even the fallback to the run just before
    // has no answer.
    EXPECT_THROW(ResolveRunName({runs[0]}, "previous"), Error);
    EXPECT_THROW(ResolveRunName({}, "latest"), Error);
}

TEST_F(RunHistoryTest, RanksOfAnAddressAndOfADomain) {
    RunHistory history(path);
    history.Record(MakeRun(
        {"owl"},
        {Row("Bing", "owl", "http://x.example/"), Row("Bing", "owl", "http://www.Shop.example/b"),
         Row("Bing", "owl", "http://shop.example/a"), Row("Bing", "owl", "http://notshop.example/"),
         Row("Bing", "fox", "http://shop.example/a")},
        1000));
    const HistoryRunId second = history.Record(MakeRun(
        {"owl"},
        {Row("Bing", "owl", "http://shop.example/a"), Row("Bing", "owl", "http://s_op.example/")},
        2000));
    const std::vector<RankPoint> url = history.Ranks("http://shop.example/a", "owl");
    ASSERT_EQ(url.size(), 2u);
    EXPECT_EQ(url[0].Rank, 3);
    EXPECT_EQ(url[1].Rank, 1);
    EXPECT_EQ(url[1].Run, second);
    EXPECT_EQ(url[1].Time, 2000);

    // A domain: its best-ranked result per run, engine and phrase; a host under it counts,
    // one that merely ends the same way does not, and "_" is no wildcard.
    const std::vector<RankPoint> domain = history.Ranks("SHOP.example");
    ASSERT_EQ(domain.size(), 3u);
    EXPECT_EQ(domain[0].Url, "http://www.Shop.example/b");
    EXPECT_EQ(domain[0].Rank, 2);
    EXPECT_EQ(domain[1].Phrase, "fox");
    EXPECT_EQ(domain[2].Rank, 1);
    // If "_" stood for any character, shop.example in the first run would match as well and there
    // would be two points.
    EXPECT_TRUE(history.Ranks("s_op.example", "owl", "Bing").size() == 1u);
    EXPECT_TRUE(history.Ranks("shop.example", "owl", "Yahoo").empty());
}

// Three writers at once, each with a connection of its own: no run is lost or mixed.
TEST_F(RunHistoryTest, WritersAtOnceLoseNoRun) {
    RunHistory(path).ListRuns(); // made before the writers start
    constexpr int kWriters = 3;
    constexpr int kRunsEach = 6;
    std::vector<std::thread> writers;
    // Sized before the threads start, so each writer assigns to a slot of its own and the vector
    // never reallocates under them.
    std::vector<std::string> problems(kWriters);
    for (int w = 0; w < kWriters; ++w) {
        // `w` is captured by value because the loop goes on changing it while the thread runs.
        // What is captured by reference stays alive until the joins below.
        writers.emplace_back([&, w] {
            try {
                RunHistory history(path);
                for (int r = 0; r < kRunsEach; ++r) {
                    std::vector<RecordedRow> rows;
                    for (int i = 0; i < 500; ++i) {
                        rows.push_back(Row("E" + std::to_string(w), "p",
                                           "http://x/" + std::to_string(r * 1000 + i)));
                    }
                    history.Record(MakeRun({"p"}, std::move(rows)));
                    history.ListRuns();
                }
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would end the whole test program, so
                // its text is kept and checked after the join.
                problems[size_t(w)] = e.what();
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    for (const std::string& problem : problems) {
        EXPECT_EQ(problem, "");
    }
    RunHistory history(path);
    const std::vector<RunSummary> runs = history.ListRuns();
    ASSERT_EQ(runs.size(), size_t(kWriters * kRunsEach));
    for (const RunSummary& run : runs) {
        EXPECT_EQ(history.Load(run.Id).Rows.size(), 500u);
    }
    EXPECT_EQ(history.IntegrityCheck(), "ok");
}

// A writer killed half-way through recording leaves the history whole with every earlier run.
TEST_F(RunHistoryTest, AWriterKilledWhileRecordingLeavesTheHistoryWhole) {
    // The temporary history is closed at the end of this statement, before the fork. An SQLite
    // connection must not be carried into a child process, so the child opens its own.
    RunHistory(path).Record(MakeRun({"first"}, {Row("E", "first", "http://first/")}));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            RunHistory history(path);
            std::vector<RecordedRow> rows;
            // So many rows make each recording long enough for the kill to have a good chance of
            // landing inside one.
            for (int i = 0; i < 20000; ++i) {
                rows.push_back(Row("E", "p", "http://x/" + std::to_string(i)));
            }
            for (;;) {
                history.Record(MakeRun({"p"}, rows));
            }
        } catch (...) {
        }
        // Reached only when recording throws. _exit keeps the child from returning into the test
        // runner and from running destructors, such as that of the temporary folder it shares with
        // the parent.
        _exit(1);
    }
    // Killed once at least one large run is in, most likely in the middle of the next.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Three runs are the first one and two from the child. If they do not appear within 60 seconds
    // the loop ends anyway, and the count is asserted again below.
    while (std::chrono::steady_clock::now() < giveUp && RunHistory(path).ListRuns().size() < 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // SIGKILL cannot be caught, so the child gets no chance to roll back or close its connection.
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the child is gone, and its file locks with it, before the history is
    // opened for checking.
    waitpid(child, &status, 0);

    RunHistory history(path);
    EXPECT_EQ(history.IntegrityCheck(), "ok");
    const std::vector<RunSummary> runs = history.ListRuns();
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0].Phrases, std::vector<std::string>{"first"});
    for (const RunSummary& run : runs) {
        EXPECT_EQ(std::int64_t(history.Load(run.Id).Rows.size()), run.RowCount);
    }
}

TEST_F(RunHistoryTest, ALockedHistoryIsNamedAndLeftAlone) {
    RunHistory(path).Record(MakeRun({"owl"}, {Row("E", "owl", "http://a/")}));
    SqliteDatabase holder(path, std::chrono::milliseconds(0));
    holder.Execute("BEGIN EXCLUSIVE");
    // Opening succeeds although the lock is held: with write-ahead logging an exclusive
    // transaction keeps out other writers but not readers. The 50 milliseconds limit how long the
    // later write waits before it gives up.
    RunHistory waiting(path, std::chrono::milliseconds(50));
    EXPECT_EQ(ProblemOf([&] { waiting.Record(MakeRun({"fox"}, {})); }),
              "history " + path + ": it is locked by another program");
    holder.Execute("ROLLBACK");
    // The same connection is usable again after the failure, and the refused "fox" run left
    // nothing behind.
    EXPECT_EQ(waiting.ListRuns().size(), 1u);
}

TEST_F(RunHistoryTest, ADamagedOrForeignFileIsNamedAndLeftAsItIs) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string garbage(8192, 'x');
    // The unnamed stream is closed at the end of the statement, so all 8192 bytes are in the file
    // before the history tries to open it.
    std::ofstream(path, std::ios::binary) << garbage;
    EXPECT_NE(ProblemOf([&] { RunHistory history(path); }).find("it is damaged"),
              std::string::npos);
    EXPECT_EQ(ReadBytes(path), garbage);

    // A folder where the file should be: it cannot be opened.
    const std::string folder = dir.File("a-folder");
    std::filesystem::create_directories(folder);
    EXPECT_NE(ProblemOf([&] { RunHistory history(folder); }).find("cannot be opened"),
              std::string::npos);
}

TEST_F(RunHistoryTest, SchemaVersions) {
    // An empty database (version 0) is brought up to date.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    { SqliteDatabase(path, std::chrono::milliseconds(0)).Execute("CREATE TABLE other (x)"); }
    {
        // The file already holds a table unknown to the history, with the version still at
        // SQLite's default of 0. Opening it must add the history's tables beside that one.
        RunHistory history(path);
        history.Record(MakeRun({"owl"}, {}));
    }
    SqliteDatabase db(path, std::chrono::milliseconds(1000));
    SqliteStatement version = db.Prepare("PRAGMA user_version");
    ASSERT_TRUE(version.Step());
    EXPECT_EQ(version.Int(0), HistorySchemaVersion());
    // A statement that has returned a row stays active and keeps its read open, so it is reset
    // before this connection writes a new version below.
    version.Reset();
    // Opened again: nothing is migrated twice, nothing lost.
    EXPECT_EQ(RunHistory(path).ListRuns().size(), 1u);

    // One of a newer build is refused, untouched.
    db.Execute("PRAGMA user_version = 999");
    EXPECT_NE(ProblemOf([&] { RunHistory history(path); }).find("newer Vestrel (version 999)"),
              std::string::npos);
}

TEST_F(RunHistoryTest, AFullDiskIsNamedAndEarlierRunsStay) {
    // Mounting may not be possible where the tests run, in which case the test is skipped, not
    // failed. The disk is declared before the histories on it, so they are destroyed first.
    SmallTmpfs disk(dir.Path() / "disk", 512 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    const std::string small = (dir.Path() / "disk" / "history.sqlite").string();
    RunHistory history(small);
    history.Record(MakeRun({"owl"}, {Row("E", "owl", "http://a/")}));
    // The addresses alone come to at least 20000 times 30 bytes, or 600,000, which is more than
    // the 524,288 the disk holds.
    std::vector<RecordedRow> rows;
    for (int i = 0; i < 20000; ++i) {
        rows.push_back(Row("E", "p", "http://a-long-address.example/" + std::to_string(i)));
    }
    const std::string problem = ProblemOf([&] { history.Record(MakeRun({"p"}, rows)); });
    // Either message will do, since lack of space can reach SQLite as a full disk or as a failed
    // read or write, depending on which file operation meets it.
    EXPECT_TRUE(problem.find("the disk is full") != std::string::npos ||
                problem.find("cannot be read or written") != std::string::npos)
        << problem;
    RunHistory again(small);
    // Only the small run is listed: the large one was undone as a whole, with no part of it kept.
    EXPECT_EQ(again.ListRuns().size(), 1u);
    EXPECT_EQ(again.IntegrityCheck(), "ok");
}

} // namespace
} // namespace vestrel::test
