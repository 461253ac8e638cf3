// vestrel-cli's remembered link checks: a daily re-run of the same phrases asks only the links
// it has not seen within the hours (counted in the loopback server's log), with the same rows;
// an error is asked again, and so is a check older than the hours; the requests saved are in
// the run's report.
#include "cli/cli_program.h"
#include "common/line_file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

class CliRememberChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlaceProgram(cli);
        server.Get("/engine", [this](const httplib::Request&, httplib::Response& response) {
            std::string page = "<html><body>";
            for (const std::string& path : pages[size_t(day.load())]) {
                page += "<a href=\"" + server.Url(path) + "\">r</a>\n";
            }
            response.set_content(page + "</body></html>", "text/html");
        });
        server.Get("/moved", TestServer::RedirectTo(server.Url("/landing")));
        for (const char* path : {"/landing", "/plain", "/new"}) {
            server.Get(path, TestServer::Text("page"));
        }
        // "/gone" has no route: every check of it ends in a 404, an error.
        WriteLines(folder.File("Vestrel.lst"), {"Local," + server.Url("/engine") + "?q=,@"});
        WriteLines(folder.File("exclude.lst"), {});
    }

    ProcessOutcome Search(const std::string& hours, const std::string& report = {}) {
        std::vector<std::string> args = {
            "--history",         history, "search", "owl", "--engine-pause", "0", "--verify",
            "--remember-checks", hours};
        if (!report.empty()) {
            args.insert(args.end(), {"--report", report});
        }
        server.ClearRequests();
        return RunProcess(cli, args);
    }

    // The header requests of the last run, by path: the link checks it sent.
    std::map<std::string, int> Checks() const {
        std::map<std::string, int> heads;
        for (const SeenRequest& request : server.Requests()) {
            if (request.method == "HEAD") {
                ++heads[request.path];
            }
        }
        return heads;
    }

    // Every remembered check made `seconds` earlier than it was.
    void AgeChecks(int seconds) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(history.c_str(), &db), SQLITE_OK);
        const std::string sql = "UPDATE checks SET checked = checked - " + std::to_string(seconds);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    TempDir folder;
    TestServer server;
    const std::string cli = folder.File("vestrel-cli");
    const std::string history = folder.File("history.sqlite");
    std::atomic<int> day{0};
    const std::vector<std::vector<std::string>> pages = {{"/moved", "/plain", "/gone"},
                                                         {"/moved", "/plain", "/gone", "/new"}};
};

TEST_F(CliRememberChecksTest, ADailyRunAsksOnlyWhatItHasNotSeen) {
    // Without remembering: the rows every run must give, and every link asked.
    const ProcessOutcome asked = Search("0");
    ASSERT_EQ(asked.exitCode, 1) << asked.err; // "/gone" fails
    const std::map<std::string, int> everyCheck = {
        {"/gone", 2}, {"/landing", 2}, {"/moved", 1}, {"/plain", 2}};
    EXPECT_EQ(Checks(), everyCheck);
    EXPECT_NE(asked.out.find(server.Url("/landing") + "\tPassed"), std::string::npos) << asked.out;

    // The first run that remembers asks as much, and keeps what it found.
    const ProcessOutcome first = Search("24", folder.File("first.json"));
    EXPECT_EQ(first.exitCode, 1) << first.err;
    EXPECT_EQ(first.out, asked.out);
    EXPECT_EQ(Checks(), everyCheck);
    EXPECT_NE(first.err.find("Remembered link checks: 0 redirect probes and 0 verifications"),
              std::string::npos)
        << first.err;

    // The next day's run: a new link on the page; only it and the error are asked.
    day = 1;
    const ProcessOutcome next = Search("24", folder.File("next.json"));
    EXPECT_EQ(next.exitCode, 1) << next.err;
    const std::map<std::string, int> unseen = {{"/gone", 2}, {"/new", 2}};
    EXPECT_EQ(Checks(), unseen);
    day = 1;
    const ProcessOutcome plain = Search("0");
    EXPECT_EQ(next.out, plain.out); // the same rows and statuses as a run that asks every link
    // Probes of /moved (and of /landing it leads to), /plain; verifications of /landing, /plain.
    const nlohmann::json report = nlohmann::json::parse(ReadBytes(folder.File("next.json")));
    EXPECT_EQ(report["remembered_checks"], (nlohmann::json{{"probes", 2}, {"verifications", 2}}));
    EXPECT_NE(next.err.find("Remembered link checks: 2 redirect probes and 2 verifications not "
                            "asked again"),
              std::string::npos)
        << next.err;

    // Two days on, every check is older than the hours: all are asked again.
    AgeChecks(25 * 3600);
    Search("24");
    const std::map<std::string, int> everyCheckOfDayTwo = {
        {"/gone", 2}, {"/landing", 2}, {"/moved", 1}, {"/new", 2}, {"/plain", 2}};
    EXPECT_EQ(Checks(), everyCheckOfDayTwo);
    // ... and with longer hours they count again.
    AgeChecks(25 * 3600);
    Search("72");
    EXPECT_EQ(Checks(), (std::map<std::string, int>{{"/gone", 2}}));
}

TEST_F(CliRememberChecksTest, VerifyOfASavedSearchRecallsTheSearchsChecks) {
    const std::string saved = folder.File("owl.vsrk");
    server.ClearRequests();
    const ProcessOutcome search =
        RunProcess(cli, {"--history", history, "search", "owl", "--no-history", "--engine-pause",
                         "0", "--verify", "--remember-checks", "24", "-o", saved});
    ASSERT_EQ(search.exitCode, 1) << search.err;
    const std::string before = ReadBytes(saved);
    server.ClearRequests();
    const ProcessOutcome verify =
        RunProcess(cli, {"--history", history, "verify", saved, "--remember-checks", "24"});
    EXPECT_EQ(verify.exitCode, 1) << verify.err;
    // Only the link that failed is asked; the file is written back as it was.
    EXPECT_EQ(Checks(), (std::map<std::string, int>{{"/gone", 1}}));
    EXPECT_EQ(ReadBytes(saved), before);
    EXPECT_NE(verify.err.find("0 redirect probes and 2 verifications"), std::string::npos)
        << verify.err;
    // The checks were kept, but the search, with --no-history, was not recorded.
    const ProcessOutcome list =
        RunProcess(cli, {"--history", history, "history", "list", "--format", "json"});
    EXPECT_EQ(nlohmann::json::parse(list.out).size(), 0u) << list.out;
}

TEST_F(CliRememberChecksTest, ADamagedHistoryIsNamedOnceAndEveryLinkAsked) {
    const ProcessOutcome asked = Search("0");
    std::filesystem::remove(history);
    std::filesystem::remove(history + "-wal");
    {
        std::ofstream damaged(history, std::ios::binary);
        damaged << std::string(8192, 'x');
    }
    const ProcessOutcome run = Search("24");
    EXPECT_EQ(run.exitCode, asked.exitCode) << run.err;
    EXPECT_EQ(run.out, asked.out);
    EXPECT_EQ(Checks(), (std::map<std::string, int>{
                            {"/gone", 2}, {"/landing", 2}, {"/moved", 1}, {"/plain", 2}}));
    const std::string told = "vestrel-cli: cannot remember link checks in the history " + history;
    const size_t first = run.err.find(told);
    EXPECT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(told, first + 1), std::string::npos) << run.err; // once
    EXPECT_EQ(std::filesystem::file_size(history), 8192u);                  // left as it was
}

TEST_F(CliRememberChecksTest, HoursOutsideTheRangeAreRefused) {
    for (const char* hours : {"-1", "8761", "x"}) {
        const ProcessOutcome run = Search(hours);
        EXPECT_EQ(run.exitCode, 2) << hours;
        EXPECT_NE(run.err.find("--remember-checks"), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace vestrel::test
