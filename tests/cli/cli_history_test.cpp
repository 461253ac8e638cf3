// vestrel-cli's run history: searches of the same phrases on loopback pages that change
// between runs, compared with `history diff`, ranked with `history rank`, listed, shown and
// pruned; searches recording at once, and a history that cannot be used costing no row.
#include "cli/cli_program.h"
#include "common/line_file.h"
#include "documents/export_formats.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

class CliHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlaceProgram(cli);
        // Each engine's page as the run under way finds it.
        server.Get("/fast", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(Page(fastPages[size_t(version.load())]), "text/html");
        });
        server.Get("/other", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(Page({"/o1", "/o2"}), "text/html");
        });
        for (const char* path : {"/r1", "/r2", "/r3", "/r5", "/o1", "/o2"}) {
            server.Get(path, TestServer::Text("page"));
        }
        WriteLines(folder.File("Vestrel.lst"), {"Fast," + server.Url("/fast") + "?q=,@",
                                                "Other," + server.Url("/other") + "?q=,@"});
        WriteLines(folder.File("exclude.lst"), {});
    }

    std::string Page(const std::vector<std::string>& paths) const {
        std::string page = "<html><body>";
        for (const std::string& path : paths) {
            page += "<a href=\"" + server.Url(path) + "\">r</a>\n";
        }
        return page + "</body></html>";
    }

    ProcessOutcome Cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--quiet", "--history", history});
        return RunProcess(cli, args);
    }

    nlohmann::json Json(std::vector<std::string> args) const {
        args.insert(args.end(), {"--format", "json"});
        const ProcessOutcome run = Cli(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return nlohmann::json::parse(run.out);
    }

    // Two runs of "owl": Fast's page changes between them, Other's does not.
    void SearchTwice() {
        for (int v = 0; v < 2; ++v) {
            version = v;
            const ProcessOutcome run = Cli({"search", "owl", "--engine-pause", "0"});
            ASSERT_EQ(run.exitCode, 0) << run.err;
        }
    }

    TempDir folder;
    TestServer server;
    const std::string cli = folder.File("vestrel-cli");
    const std::string history = folder.File("runs/history.sqlite");
    std::atomic<int> version{0};
    const std::vector<std::vector<std::string>> fastPages = {{"/r1", "/r2", "/r3"},
                                                             {"/r2", "/r1", "/r5"}};
};

TEST_F(CliHistoryTest, DiffNamesWhatChangedBetweenTwoRuns) {
    SearchTwice();
    const nlohmann::json diff = Json({"history", "diff", "previous", "latest"});
    const auto entry = [this](const char* engine, const char* path, const char* change,
                              nlohmann::json oldRank, nlohmann::json newRank) {
        return nlohmann::json{{"engine", engine}, {"phrase", "owl"},     {"url", server.Url(path)},
                              {"change", change}, {"old_rank", oldRank}, {"new_rank", newRank}};
    };
    const nlohmann::json expected = nlohmann::json::array(
        {entry("Fast", "/r2", "moved", 2, 1), entry("Fast", "/r1", "moved", 1, 2),
         entry("Fast", "/r5", "new", nullptr, 3), entry("Fast", "/r3", "gone", 3, nullptr),
         entry("Other", "/o1", "same", 1, 1), entry("Other", "/o2", "same", 2, 2)});
    EXPECT_EQ(diff, expected);

    // The same as TSV, for a script; the two runs named by number as well.
    const ProcessOutcome tsv = Cli({"history", "diff", "1", "2", "--format", "tsv"});
    ASSERT_EQ(tsv.exitCode, 0) << tsv.err;
    EXPECT_EQ(tsv.out.substr(0, tsv.out.find('\n')),
              "engine\tphrase\turl\tchange\told_rank\tnew_rank");
    EXPECT_NE(tsv.out.find("Fast\towl\t" + server.Url("/r5") + "\tnew\t\t3\n"), std::string::npos)
        << tsv.out;
    // The table lines up its columns.
    const ProcessOutcome table =
        Cli({"history", "diff", "previous", "latest", "--format", "table"});
    EXPECT_EQ(table.out.rfind("engine  phrase  url", 0), 0u) << table.out;
}

TEST_F(CliHistoryTest, RankInEveryRun) {
    SearchTwice();
    const nlohmann::json ranks =
        Json({"history", "rank", server.Url("/r1"), "--engine", "Fast", "--phrase", "owl"});
    ASSERT_EQ(ranks.size(), 2u);
    EXPECT_EQ(ranks[0]["run"], 1);
    EXPECT_EQ(ranks[0]["rank"], 1);
    EXPECT_EQ(ranks[1]["run"], 2);
    EXPECT_EQ(ranks[1]["rank"], 2);
    EXPECT_EQ(ranks[1]["url"], server.Url("/r1"));
    EXPECT_EQ(ranks[1]["phrase"], "owl");
    EXPECT_TRUE(ranks[1]["time"].get<std::string>().ends_with("Z"));
    // The domain: its best result of each engine in each run.
    const nlohmann::json domain = Json({"history", "rank", "127.0.0.1"});
    ASSERT_EQ(domain.size(), 4u);
    for (const auto& point : domain) {
        EXPECT_EQ(point["rank"], 1) << point;
    }
    EXPECT_EQ(domain[1]["engine"], "Other");
    EXPECT_EQ(domain[2]["url"], server.Url("/r2"));
}

TEST_F(CliHistoryTest, ListShowAndPrune) {
    SearchTwice();
    const nlohmann::json list = Json({"history", "list"});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]["id"], 2);
    EXPECT_EQ(list[1]["phrases"], nlohmann::json::array({"owl"}));
    EXPECT_EQ(list[1]["engines"], nlohmann::json::array({"Fast", "Other"}));
    EXPECT_EQ(list[1]["rows"], 5);
    EXPECT_EQ(list[1]["outcome"], "completed");

    // A run's rows in any export format, as the search wrote them.
    const std::string csv = folder.File("first.csv");
    ASSERT_EQ(Cli({"history", "show", "1", "-o", csv}).exitCode, 0);
    const ProcessOutcome shown = Cli({"history", "show", "latest", "--format", "tsv"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const ProcessOutcome again = Cli({"search", "owl", "--no-history"});
    EXPECT_EQ(FourColumns(shown.out), FourColumns(again.out));
    EXPECT_NE(ReadBytes(csv).find("Fast,owl," + server.Url("/r3") + ",Pending"), std::string::npos);
    EXPECT_EQ(Json({"history", "list"}).size(), 2u); // --no-history recorded nothing

    EXPECT_EQ(Cli({"history", "show", "7"}).exitCode, 2);
    EXPECT_EQ(Cli({"history", "prune"}).exitCode, 2);
    EXPECT_EQ(Cli({"history", "prune", "--keep", "1"}).exitCode, 0);
    const nlohmann::json left = Json({"history", "list"});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["id"], 2);
    EXPECT_EQ(Cli({"history", "prune", "--older-than", "0"}).exitCode, 0);
    EXPECT_TRUE(Json({"history", "list"}).empty());
}

// A verification of a recorded run's saved rows records their statuses there.
TEST_F(CliHistoryTest, VerifyRecordsTheStatusesOfTheRunItsRowsCameFrom) {
    server.Get("/r3", TestServer::Text("gone", 404));
    const std::string saved = folder.File("owl.vsrk");
    ASSERT_EQ(Cli({"search", "owl", "-o", saved}).exitCode, 0);
    EXPECT_EQ(Cli({"verify", saved}).exitCode, 1);
    const ProcessOutcome shown = Cli({"history", "show", "latest", "--format", "tsv"});
    EXPECT_NE(shown.out.find(server.Url("/r3") + "\tFailed"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(server.Url("/r1") + "\tPassed"), std::string::npos) << shown.out;
}

TEST_F(CliHistoryTest, SearchesRecordingAtOnceLoseNoRun) {
    // Each program in a folder of its own (the cache of result pages is the program folder's),
    // all three recording in one history.
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (const std::string phrase : {"owl", "fox", "bat"}) {
        const std::filesystem::path own = folder.Path() / phrase;
        std::filesystem::create_directories(own);
        for (const char* file : {"vestrel-cli", "Vestrel.lst", "exclude.lst"}) {
            std::filesystem::create_hard_link(folder.Path() / file, own / file);
        }
        runs.push_back(std::make_unique<ChildProcess>(
            (own / "vestrel-cli").string(),
            std::vector<std::string>{"--quiet", "--history", history, "search", phrase}));
    }
    for (auto& run : runs) {
        const ProcessOutcome outcome = run->Wait();
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
    }
    const nlohmann::json list = Json({"history", "list"});
    ASSERT_EQ(list.size(), 3u);
    for (const auto& run : list) {
        EXPECT_EQ(run["rows"], 5);
    }
}

// A damaged history is named once on standard error; the rows are written and the exit status
// is the search's own.
TEST_F(CliHistoryTest, AHistoryThatCannotBeUsedCostsNoRow) {
    std::filesystem::create_directories(folder.File("runs"));
    std::ofstream(history, std::ios::binary) << std::string(4096, 'x');
    const std::string out = folder.File("owl.tsv");
    const ProcessOutcome run = Cli({"search", "owl", "-o", out});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "vestrel-cli: cannot record the run in the history " + history +
                           ": it is damaged (it is left as it is; move it away to start a new "
                           "history); the rows are written as ever\n");
    const std::string rows = ReadBytes(out);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 6); // a header and five rows
    const ProcessOutcome list = Cli({"history", "list"});
    EXPECT_EQ(list.exitCode, 3);
    EXPECT_NE(list.err.find("it is damaged"), std::string::npos);
}

} // namespace
} // namespace vestrel::test
