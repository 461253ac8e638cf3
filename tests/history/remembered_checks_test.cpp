// Link checks remembered in the run history: recalled while young enough, by kind, counted as
// requests saved; a history of the first schema gains their table and reads as it did; a
// history that cannot be used recalls nothing.
#include "history/history_error.h"
#include "history/history_schema.h"
#include "history/remembered_checks.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

constexpr std::int64_t kStart = 1'800'000'000;

class RememberedChecksTest : public ::testing::Test {
protected:
    // Checks as a run at `at` keeps them.
    void KeepAt(std::int64_t at, CheckKind kind, const std::string& address,
                const std::string& final) {
        RememberedChecks checks(path, milliseconds(2000), hours(1), [at] { return at; });
        checks.Keep(kind, address, final);
        checks.Save();
        ASSERT_EQ(checks.Problem(), "");
    }

    TempDir folder;
    const std::string path = folder.File("history.sqlite");
};

TEST_F(RememberedChecksTest, RecalledWhileYoungerThanTheHours) {
    KeepAt(kStart, CheckKind::Probe, "http://a.test/r", "http://a.test/final");
    KeepAt(kStart, CheckKind::Verify, "http://a.test/final", "http://a.test/final");
    const struct {
        std::int64_t Age; // seconds after the check
        bool Recalled;
    } cases[] = {{0, true}, {3599, true}, {3600, false}, {86400, false}};
    for (const auto& c : cases) {
        RememberedChecks checks(path, milliseconds(2000), hours(1),
                                [&c] { return kStart + c.Age; });
        const auto probe = checks.Recall(CheckKind::Probe, "http://a.test/r");
        EXPECT_EQ(probe.has_value(), c.Recalled) << c.Age;
        if (c.Recalled) {
            EXPECT_EQ(*probe, "http://a.test/final");
        }
        // Each kind is its own: the probe's address was never verified.
        EXPECT_FALSE(checks.Recall(CheckKind::Verify, "http://a.test/r"));
        EXPECT_FALSE(checks.Recall(CheckKind::Probe, "http://a.test/other"));
        EXPECT_EQ(checks.Recall(CheckKind::Verify, "http://a.test/final").has_value(), c.Recalled);
        const SavedChecks expected{c.Recalled ? 1u : 0u, c.Recalled ? 1u : 0u};
        EXPECT_EQ(checks.Saved(), expected) << c.Age;
    }
}

TEST_F(RememberedChecksTest, ANewerCheckReplacesTheOlderAndOldOnesAreForgotten) {
    KeepAt(kStart, CheckKind::Probe, "http://a.test/r", "http://a.test/one");
    KeepAt(kStart + 60, CheckKind::Probe, "http://a.test/r", "http://a.test/two");
    {
        RememberedChecks checks(path, milliseconds(2000), hours(1), [] { return kStart + 120; });
        EXPECT_EQ(checks.Recall(CheckKind::Probe, "http://a.test/r"), "http://a.test/two");
        // What the run keeps is recalled before it is saved (a pass after its search).
        checks.Keep(CheckKind::Verify, "http://a.test/two", "http://a.test/two");
        EXPECT_EQ(checks.Recall(CheckKind::Verify, "http://a.test/two"), "http://a.test/two");
    }
    // Unsaved: gone with its run.
    RememberedChecks later(path, milliseconds(2000), hours(1), [] { return kStart + 180; });
    EXPECT_FALSE(later.Recall(CheckKind::Verify, "http://a.test/two"));

    // A save forgets what is older than any setting could use.
    const std::int64_t yearOn = kStart + std::int64_t(kRememberChecksMaxHours) * 3600 + 61;
    KeepAt(yearOn, CheckKind::Probe, "http://b.test/", "http://b.test/");
    RunHistory history(path);
    EXPECT_FALSE(history.RecallCheck(CheckKind::Probe, "http://a.test/r", 0));
    EXPECT_EQ(history.RecallCheck(CheckKind::Probe, "http://b.test/", 0), "http://b.test/");
}

// A pass over many links keeps its checks a block at a time: the blocks already reach the
// history while it goes on, the run recalls each check it kept, and after its save a later run
// recalls every one.
TEST_F(RememberedChecksTest, ChecksOfManyLinksReachTheHistoryInBlocks) {
    const size_t many = 2 * RememberedChecks::kSaveEvery + 7;
    const auto address = [](size_t k) { return "http://a.test/" + std::to_string(k); };
    const auto final = [](size_t k) { return "http://a.test/final/" + std::to_string(k); };
    {
        RememberedChecks checks(path, milliseconds(2000), hours(1), [] { return kStart; });
        for (size_t k = 0; k < many; ++k) {
            checks.Keep(CheckKind::Verify, address(k), final(k));
        }
        RunHistory meanwhile(path);
        EXPECT_EQ(meanwhile.RecallCheck(CheckKind::Verify, address(0), 0), final(0));
        EXPECT_EQ(meanwhile.RecallCheck(CheckKind::Verify, address(many - 8), 0), final(many - 8));
        EXPECT_FALSE(meanwhile.RecallCheck(CheckKind::Verify, address(many - 1), 0));
        for (const size_t k : {size_t(0), RememberedChecks::kSaveEvery, many - 1}) {
            EXPECT_EQ(checks.Recall(CheckKind::Verify, address(k)), final(k)) << k;
        }
        checks.Save();
        ASSERT_EQ(checks.Problem(), "");
    }
    RememberedChecks later(path, milliseconds(2000), hours(1), [] { return kStart + 60; });
    for (size_t k = 0; k < many; ++k) {
        ASSERT_EQ(later.Recall(CheckKind::Verify, address(k)), final(k)) << k;
    }
    EXPECT_EQ(later.Saved().Verifications, many);
}

TEST_F(RememberedChecksTest, AHistoryOfTheFirstSchemaGainsTheTableAndReadsAsBefore) {
    // Written by the build before link checks were remembered: one run of two verified rows.
    std::filesystem::copy_file(std::string(VESTREL_TEST_DATA_DIR) + "/history/version1.sqlite",
                               path);
    {
        RunHistory history(path);
        const std::vector<RunSummary> runs = history.ListRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].Phrases, std::vector<std::string>{"owl"});
        ASSERT_EQ(runs[0].Engines.size(), 1u);
        EXPECT_EQ(runs[0].Engines[0].Title, "Local");
        EXPECT_EQ(runs[0].RowCount, 2);
        const RunRecord run = history.Load(runs[0].Id);
        ASSERT_EQ(run.Rows.size(), 2u);
        EXPECT_EQ(run.Rows[0].Title, "A one");
        EXPECT_EQ(run.Rows[1].Row.Status, kStatusPassed);
        EXPECT_EQ(run.Rows[1].Rank, 2);
        EXPECT_FALSE(history.RecallCheck(CheckKind::Probe, run.Rows[0].Row.Url, 0));
    }
    SqliteDatabase db(path, milliseconds(2000));
    SqliteStatement version = db.Prepare("PRAGMA user_version");
    ASSERT_TRUE(version.Step());
    EXPECT_EQ(version.Int(0), HistorySchemaVersion());
    KeepAt(kStart, CheckKind::Probe, "http://a.test/r", "http://a.test/final");
    RunHistory again(path);
    EXPECT_EQ(again.ListRuns().size(), 1u);
    EXPECT_EQ(again.IntegrityCheck(), "ok");
}

TEST_F(RememberedChecksTest, ADamagedHistoryIsNamed) {
    KeepAt(kStart, CheckKind::Probe, "http://a.test/r", "http://a.test/final");
    std::filesystem::remove(path + "-wal");
    {
        std::ofstream damage(path, std::ios::binary | std::ios::in | std::ios::out);
        damage << std::string(4096, 'x');
    }
    try {
        RememberedChecks checks(path, milliseconds(200), hours(1));
        ADD_FAILURE() << "a damaged history was used";
    } catch (const HistoryError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace vestrel::test
