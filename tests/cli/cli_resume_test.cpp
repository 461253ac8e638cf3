// A long vestrel-cli run killed as a crash would (SIGKILL) and started again with --resume: the
// rows written at the end are byte for byte those of a run never cut, and only what was in
// flight is asked again, and the report names each page's proxy as that run's does. Also the
// journals that are refused, and a journal on a full disk.
#include "cli/cli_program.h"
#include "common/line_file.h"
#include "documents/saved_search.h"
#include "session/run_journal.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/tiny_proxy.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Two engines with two result pages a phrase, each page answered after 60 ms and each result's
// probe after 15 ms: a run of eight phrases takes long enough to be cut anywhere.
class CliResumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlaceProgram(cli);
        for (const std::string engine : {"A", "B"}) {
            server.Get("/" + engine, [this, engine](const httplib::Request& request,
                                                    httplib::Response& response) {
                server.Sleep(60ms);
                const std::string phrase = request.get_param_value("q");
                const bool second = request.has_param("n");
                std::string body = "<html><body>";
                for (int k = 1; k <= 4; ++k) {
                    body += "<a href=\"/r/" + engine + "/" + phrase + (second ? "/2/" : "/1/") +
                            std::to_string(k) + "\">result</a>";
                }
                // Each engine lists one result of the other's, so duplicates are dropped.
                body += "<a href=\"/r/" + std::string(engine == "A" ? "B" : "A") + "/" + phrase +
                        "/1/1\">again</a>";
                if (!second) {
                    body += "<a href=\"/" + engine + "?q=" + phrase + "&amp;n=2\">Next</a>";
                }
                response.set_content(body + "</body></html>", "text/html");
            });
        }
        server.Otherwise([this](const httplib::Request& request, httplib::Response& response) {
            // The fourth phrase's second pages take long to probe: the fifth phrase's pages are
            // asked meanwhile.
            server.Sleep(request.path.find("/phrase4/2/") != std::string::npos ? 300ms : 15ms);
            if (request.path.rfind("/r/", 0) == 0 && request.path.back() == '3') {
                response.status = 301;
                response.set_header("Location", "/moved" + request.path);
                return;
            }
            response.set_content("page", "text/plain");
        });
        WriteLines(folder.File("Vestrel.lst"),
                   {"A," + server.Url("/A") + "?q=,@", "B," + server.Url("/B") + "?q=,@"});
        WriteLines(folder.File("exclude.lst"), {"/A?", "/B?"});
        std::vector<std::string> phrases;
        for (int k = 1; k <= kPhrases; ++k) {
            phrases.push_back("phrase" + std::to_string(k));
        }
        WriteLines(phraseFile, phrases);
    }

    std::vector<std::string> SearchArgs(const std::string& output) const {
        return {"--quiet",        "search", "--phrases",  phraseFile, "--pages", "2",
                "--engine-pause", "0",      "--parallel", "4",        "-o",      output};
    }
    ProcessOutcome Run(std::vector<std::string> args) const { return RunProcess(cli, args); }

    // Waits until the server has seen a request that the test names; a minute at most, which
    // only a run that ended or hangs takes.
    bool WaitFor(const std::function<bool(const SeenRequest&)>& seen) const {
        return server.WaitForRequest(seen, 60s);
    }

    // The arguments of a run the test kills: it names itself in its User-Agent, since under load
    // the server may take in a request it sent only after the kill, and after ClearRequests.
    static std::vector<std::string> Killed(std::vector<std::string> args) {
        args.insert(args.begin() + 1, {"--user-agent", kKilledAgent});
        return args;
    }
    // The requests the server took in since ClearRequests, but for those of a killed run.
    std::vector<SeenRequest> LaterRequests() const {
        std::vector<SeenRequest> later = server.Requests();
        std::erase_if(later,
                      [](const SeenRequest& r) { return r.Header("User-Agent") == kKilledAgent; });
        return later;
    }

    size_t PagesAsked() const {
        size_t pages = 0;
        for (const SeenRequest& request : LaterRequests()) {
            pages += request.method == "GET" && (request.path == "/A" || request.path == "/B");
        }
        return pages;
    }

    // What a run never cut writes.
    std::string Uninterrupted() {
        const std::string output = folder.File("whole.vsrk");
        const ProcessOutcome run = Run(SearchArgs(output));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The run ended as it should: no journal is left.
        EXPECT_FALSE(fs::exists(output + ".journal"));
        return ReadBytes(output);
    }

    static constexpr int kPhrases = 8;
    static constexpr const char* kKilledAgent = "killed run";
    TempDir folder;
    TestServer server;
    const std::string cli = folder.File("vestrel-cli");
    const std::string phraseFile = folder.File("phrases.txt");
};

TEST_F(CliResumeTest, AKilledSearchGoesOnToTheRowsOfARunNeverCut) {
    const std::string whole = Uninterrupted();
    ASSERT_FALSE(whole.empty());
    // And the details beside it: ranks across both pages, results both engines listed.
    const std::string details = ReadBytes(folder.File("whole.vsrk") + ".details");
    ASSERT_NE(details.find("\tA\t1\tB\t5\r\n"), std::string::npos) << details;
    const size_t pages = PagesAsked();
    ASSERT_EQ(pages, size_t(kPhrases) * 2 * 2);

    struct Moment {
        const char* name;
        // The request in flight when the kill comes.
        std::function<bool(const SeenRequest&)> during;
        // Bytes taken off the journal's end after the kill: a write torn half way.
        size_t tear = 0;
        // When set, the journal holds fewer finished pages than this at the kill.
        size_t fewerThan = 0;
    };
    const std::vector<Moment> moments = {
        {"during the first page",
         [](const SeenRequest& r) {
             return r.path == "/A" && r.target.find("phrase1") != std::string::npos;
         }},
        {"during a page",
         [](const SeenRequest& r) {
             return r.path == "/B" && r.target.find("phrase3") != std::string::npos &&
                    r.target.find("n=2") != std::string::npos;
         }},
        {"during a probe",
         [](const SeenRequest& r) { return r.method == "HEAD" && r.path == "/r/A/phrase5/1/2"; }},
        {"during a journal write",
         [](const SeenRequest& r) { return r.method == "HEAD" && r.path == "/r/B/phrase6/2/4"; },
         7},
        {"during a page asked ahead of its phrase",
         [](const SeenRequest& r) {
             return r.path == "/A" && r.target.find("phrase5") != std::string::npos;
         },
         0, 4 * 2 * 2},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        const std::string output = folder.File("cut.vsrk");
        const std::string journal = output + ".journal";
        fs::remove(output);
        server.ClearRequests();
        {
            ChildProcess child(cli, Killed(SearchArgs(output)));
            const bool reached = WaitFor(moment.during);
            child.Signal(SIGKILL);
            const ProcessOutcome killed = child.Wait();
            // A run that ended on its own says why.
            ASSERT_TRUE(reached) << killed.err;
            EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
        }
        // Nothing but the journal is left of the cut run.
        EXPECT_FALSE(fs::exists(output));
        ASSERT_TRUE(fs::exists(journal));
        if (moment.tear > 0) {
            fs::resize_file(journal, fs::file_size(journal) - moment.tear);
        }
        const std::optional<JournaledRun> held = ReadRunJournal(journal);
        const size_t finished = held ? held->Search.Pages.size() : 0;
        if (moment.fewerThan > 0) {
            EXPECT_LT(finished, moment.fewerThan);
        }

        server.ClearRequests();
        std::vector<std::string> args = SearchArgs(output);
        args.push_back("--resume");
        const ProcessOutcome resumed = Run(args);
        EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
        EXPECT_EQ(ReadBytes(output), whole);
        EXPECT_EQ(ReadBytes(output + ".details"), details);
        EXPECT_EQ(PagesAsked(), pages - finished) << finished << " pages were finished";
        EXPECT_FALSE(fs::exists(journal));
    }
}

// Through a list of proxies (of one, so that every page names it), a killed run gone on writes
// the report of a run never cut: the pages the killed run finished name their proxy too.
TEST_F(CliResumeTest, AKilledSearchThroughAProxyListReportsEveryPagesProxy) {
    const TinyProxy proxy({}, {}, "p1");
    const std::string list = folder.File("proxies.txt");
    WriteLines(list, {proxy.Url()});
    const auto args = [&](const std::string& output, const std::string& report) {
        std::vector<std::string> a = SearchArgs(output);
        a.insert(a.begin() + 1, {"--proxy-list", list});
        a.insert(a.end(), {"--report", report});
        return a;
    };
    const auto outcomes = [](const std::string& report) {
        return nlohmann::json::parse(ReadBytes(report))["outcomes"];
    };
    const std::string whole = folder.File("whole.vsrk");
    const ProcessOutcome run = Run(args(whole, folder.File("whole.json")));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json expected = outcomes(folder.File("whole.json"));
    ASSERT_EQ(expected.size(), size_t(kPhrases) * 2 * 2);
    for (const nlohmann::json& outcome : expected) {
        EXPECT_EQ(outcome["proxy"], proxy.Url());
    }

    const std::string output = folder.File("cut.vsrk");
    server.ClearRequests();
    {
        ChildProcess child(cli, Killed(args(output, folder.File("cut.json"))));
        const bool reached = WaitFor([](const SeenRequest& r) {
            return r.method == "HEAD" && r.path == "/r/A/phrase5/1/2";
        });
        child.Signal(SIGKILL);
        const ProcessOutcome killed = child.Wait();
        ASSERT_TRUE(reached) << killed.err;
    }
    const std::optional<JournaledRun> held = ReadRunJournal(output + ".journal");
    ASSERT_TRUE(held);
    ASSERT_FALSE(held->Search.Pages.empty());
    std::vector<std::string> resume = args(output, folder.File("cut.json"));
    resume.push_back("--resume");
    const ProcessOutcome resumed = Run(resume);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(ReadBytes(output), ReadBytes(whole));
    EXPECT_EQ(outcomes(folder.File("cut.json")), expected);
}

TEST_F(CliResumeTest, JournalsThatAreNotThisRunsAreRefusedAndLeftInPlace) {
    const std::string output = folder.File("cut.vsrk");
    const std::string journal = output + ".journal";
    {
        ChildProcess child(cli, Killed(SearchArgs(output)));
        ASSERT_TRUE(WaitFor([](const SeenRequest& r) { return r.method == "HEAD"; }));
        // While it runs, a second run of the same output is refused.
        const ProcessOutcome second = Run(SearchArgs(output));
        EXPECT_EQ(second.exitCode, 3);
        EXPECT_EQ(second.err,
                  "vestrel-cli: " + journal + " belongs to another run that is still going\n");
        child.Signal(SIGKILL);
        child.Wait();
    }
    const std::string cut = ReadBytes(journal);
    server.ClearRequests();

    // Started again without --resume.
    ProcessOutcome run = Run(SearchArgs(output));
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, "vestrel-cli: " + journal +
                           " holds a search that was cut short; go on with it, or remove it to "
                           "start afresh (--resume goes on with it)\n");

    // Going on with other phrases.
    std::vector<std::string> fewer = ReadLines(phraseFile);
    fewer.pop_back();
    WriteLines(phraseFile, fewer);
    std::vector<std::string> args = SearchArgs(output);
    args.push_back("--resume");
    run = Run(args);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, "vestrel-cli: " + journal +
                           " holds another run: it has 8 phrases, this "
                           "run 7; it is left in place\n");
    EXPECT_EQ(ReadBytes(journal), cut);

    // Another program's file where the journal goes.
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << "Keywords=fox\r\n";
    run = Run(args);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err,
              "vestrel-cli: " + journal + " is not a Vestrel journal; it is left in place\n");
    EXPECT_EQ(ReadBytes(journal), "Keywords=fox\r\n");
    // None of the refused runs asked anything.
    EXPECT_EQ(LaterRequests().size(), 0u);
}

// The engine list changed between the kill and --resume: engines not asked may be added, taken
// away or moved, and the run goes on to the rows of a run never cut; an engine asked that now
// has another address, or is gone, refuses the journal and says which.
TEST_F(CliResumeTest, AResumeFindsItsEnginesByTitleAndAddress) {
    const std::string whole = Uninterrupted();
    const std::string a = "A," + server.Url("/A") + "?q=,@";
    const std::string b = "B," + server.Url("/B") + "?q=,@";
    const std::string x = "X," + server.Url("/X") + "?q=,@";
    const std::string y = "Y," + server.Url("/Y") + "?q=,@";
    struct ListChange {
        const char* name;
        std::vector<std::string> before;
        std::vector<std::string> after;
        const char* refusal; // empty: the run goes on
    };
    const std::vector<ListChange> changes = {
        {"an engine added above", {a, b}, {x, a, b}, ""},
        {"engines added between and below", {a, b}, {a, x, b, y}, ""},
        {"an engine not asked taken away", {x, a, y, b}, {a, y, b}, ""},
        {"engines not asked moved", {x, a, y, b}, {y, a, b, x}, ""},
        {"an asked engine at another address",
         {a, b},
         {x, a, "B," + server.Url("/B") + "?lang=en&q=,@"},
         "its engine B is asked at another address now"},
    };
    for (const ListChange& change : changes) {
        SCOPED_TRACE(change.name);
        WriteLines(folder.File("Vestrel.lst"), change.before);
        const std::string output = folder.File("moved.vsrk");
        std::vector<std::string> args = SearchArgs(output);
        args.insert(args.end(), {"--engine", "A", "--engine", "B"});
        fs::remove(output);
        server.ClearRequests();
        {
            ChildProcess child(cli, args);
            ASSERT_TRUE(WaitFor([](const SeenRequest& r) {
                return r.path == "/B" && r.target.find("phrase3") != std::string::npos;
            }));
            child.Signal(SIGKILL);
            child.Wait();
        }
        ASSERT_TRUE(fs::exists(output + ".journal"));
        WriteLines(folder.File("Vestrel.lst"), change.after);
        args.push_back("--resume");
        const ProcessOutcome resumed = Run(args);
        if (std::string(change.refusal).empty()) {
            EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
            EXPECT_EQ(ReadBytes(output), whole);
            EXPECT_FALSE(fs::exists(output + ".journal"));
        } else {
            EXPECT_EQ(resumed.exitCode, 3);
            EXPECT_NE(resumed.err.find(change.refusal), std::string::npos) << resumed.err;
            EXPECT_TRUE(fs::exists(output + ".journal"));
        }
        fs::remove(output + ".journal");
    }
}

// Verify killed half way goes on: statuses already set are kept and not asked again.
TEST_F(CliResumeTest, AKilledVerificationGoesOnWithTheRowsItDidNotMark) {
    SearchDocument document;
    document.Keywords = "cats";
    for (int k = 1; k <= 30; ++k) {
        document.Rows.push_back(
            {"A", "cats", server.Url("/v/" + std::to_string(k)), "Pending", kImagePending});
    }
    const std::string saved = folder.File("saved.vsrk");
    const std::string copy = folder.File("copy.vsrk");
    WriteSearchFile(saved, document);
    WriteSearchFile(copy, document);
    ProcessOutcome run = Run({"--quiet", "--parallel", "2", "verify", copy});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string verified = ReadBytes(copy);

    server.ClearRequests();
    {
        ChildProcess child(cli, Killed({"--quiet", "--parallel", "2", "verify", saved}));
        ASSERT_TRUE(WaitFor([](const SeenRequest& r) { return r.path == "/v/17"; }));
        child.Signal(SIGKILL);
        child.Wait();
    }
    const std::optional<JournaledRun> held = ReadRunJournal(saved + ".journal");
    ASSERT_TRUE(held);
    const size_t marked = held->Pass.Marked.size();
    EXPECT_GT(marked, 5u);
    server.ClearRequests();
    run = Run({"--quiet", "--parallel", "2", "verify", saved, "--resume"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadBytes(saved), verified);
    EXPECT_EQ(LaterRequests().size(), document.Rows.size() - marked);
    EXPECT_FALSE(fs::exists(saved + ".journal"));
}

TEST_F(CliResumeTest, AJournalOnAFullDiskIsToldOnceAndTheRunGoesOn) {
    const std::string whole = Uninterrupted();
    SmallTmpfs disk(folder.Path() / "disk");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    disk.Fill();
    const std::string journal = (folder.Path() / "disk" / "run.journal").string();
    const std::string output = folder.File("full.vsrk");
    std::vector<std::string> args = SearchArgs(output);
    args.insert(args.end(), {"--journal", journal});
    const ProcessOutcome run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "vestrel-cli: cannot write the journal " + journal +
                           ": No space left on device; the run goes on, but can no longer be "
                           "resumed\n");
    EXPECT_EQ(ReadBytes(output), whole);
}

} // namespace
} // namespace vestrel::test
