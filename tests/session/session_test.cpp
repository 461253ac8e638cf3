// The session: each search is a run of its own (nothing of one run is left for the next), the
// report stands as far as a run got, and the run settings come in one value with one set of
// ranges.
#include "common/errors.h"
#include "search/harvest_fixture.h"
#include "support/test_server.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

class SessionTest : public ::testing::Test, public SessionFixture {
protected:
    SessionTest() {
        server.Get("/serp", TestServer::Text("<a href=\"" + server.Url("/r") + "\">r</a>"));
        server.Get("/serp2", TestServer::Text("<a href=\"" + server.Url("/r") + "\">r</a>"));
        server.Get("/r", TestServer::RedirectTo("/final"));
        server.Get("/final", TestServer::Text("final"));
        WriteLines(paths.EngineListPath(), {"Local," + server.Url("/serp") + "?q=,@",
                                            "Other," + server.Url("/serp2") + "?q=,@"});
        WriteLines(paths.ExclusionPath(), {});
    }

    void Search(const std::vector<std::string>& phrases, bool resultsOnly = false) {
        RunSettings settings = session->Settings();
        settings.ResultsOnly = resultsOnly;
        session->Apply(settings);
        session->RunSearch(phrases, SearchRequest());
    }

    std::vector<std::string> Probed() const {
        std::vector<std::string> probed;
        for (const SeenRequest& request : server.Requests()) {
            if (request.method == "HEAD") {
                probed.push_back(request.path);
            }
        }
        return probed;
    }

    TestServer server;
};

// Within a run an address is probed once, whatever engine or phrase lists it again; the next
// run starts without that memory, with a report of its own and no engine being asked.
TEST_F(SessionTest, ASecondSearchStartsFromEmptyPerRunState) {
    Search({"owl", "fox"}, true);
    EXPECT_EQ(Probed(), (std::vector<std::string>{"/r", "/final"}));
    EXPECT_EQ(session->LastRun().Outcomes().size(), 4u);
    EXPECT_EQ(session->LastRun().EnginesWithoutRule(),
              (std::vector<std::string>{"Local", "Other"}));
    EXPECT_EQ(session->CurrentEngine(), "");

    server.ClearRequests();
    Search({"cat"});
    EXPECT_EQ(Probed(), (std::vector<std::string>{"/r", "/final"}));
    ASSERT_EQ(session->LastRun().Outcomes().size(), 2u);
    EXPECT_EQ(session->LastRun().Outcomes()[0].Phrase, "cat");
    EXPECT_TRUE(session->LastRun().EnginesWithoutRule().empty());
    EXPECT_EQ(session->CurrentEngine(), "");
    EXPECT_EQ(port.StatusText(), "Completed Search");
}

// During a run the report and the engine being asked are those of the run as it stands.
TEST_F(SessionTest, TheReportStandsAsFarAsTheRunGot) {
    size_t outcomesSeen = 99;
    std::string engineSeen;
    port.When(
        [&](const PortCall& c) {
            return c.kind == PortCall::Status && c.text.starts_with("Downloading") &&
                   session->CurrentEngine() == "Other";
        },
        [&] {
            outcomesSeen = session->LastRun().Outcomes().size();
            engineSeen = session->CurrentEngine();
        });
    Search({"owl"});
    EXPECT_EQ(engineSeen, "Other");
    EXPECT_EQ(outcomesSeen, 1u);
    EXPECT_EQ(session->LastRun().Outcomes().size(), 2u);
}

// A failure that ends a run leaves the report of the engines asked before it.
TEST_F(SessionTest, ARunEndedByAFailureLeavesItsReport) {
    // Once the first engine's link is listed the cache folder turns into a file: the second
    // engine's page cannot be stored.
    port.OnStatus("Adding " + server.Url("/final"), [&] {
        std::filesystem::remove_all(paths.CacheFolder());
        std::ofstream(paths.CacheFolder()) << "not a folder";
    });
    EXPECT_THROW(Search({"owl"}), FileCreateError);
    ASSERT_EQ(session->LastRun().Outcomes().size(), 1u);
    EXPECT_EQ(session->LastRun().Outcomes()[0].Engine, "Local");
    EXPECT_EQ(session->CurrentEngine(), "");
}

// A phrase on two lines would make a saved search that cannot be read back: it is refused
// before the rows are touched.
TEST_F(SessionTest, APhraseWithALineBreakIsRefusedBeforeTheRowsChange) {
    session->Rows().Append(ResultRow{"Old", "old", "http://old.x/", "Pending", kImagePending});
    SearchRequest typed;
    typed.Keywords = "red\nfox";
    SearchRequest fileNamed;
    fileNamed.MultiMode = true;
    fileNamed.PhraseFile = dir.File("phrases\r.txt");
    for (const SearchRequest& request : {typed, fileNamed}) {
        try {
            session->RunSearch(request);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "A phrase cannot hold a line break");
        }
    }
    EXPECT_THROW(session->RunSearch({"a", "b\rc"}, SearchRequest()), Error);
    ASSERT_EQ(session->Rows().Count(), 1u);
    EXPECT_EQ(session->Rows().At(0).Caption, "Old");
    EXPECT_TRUE(server.Requests().empty());
}

// The settings of the window's first group, the others at their defaults.
RunSettings FirstSettings(int parallel, int perHost, const std::string& agent, int minutes,
                          int megabytes, bool resultsOnly) {
    RunSettings settings;
    settings.ParallelRequests = parallel;
    settings.PerHost = perHost;
    settings.UserAgent = agent;
    settings.TimeLimitMinutes = minutes;
    settings.SizeLimitMegabytes = megabytes;
    settings.ResultsOnly = resultsOnly;
    return settings;
}

struct RangeCase {
    const char* what;
    RunSettings settings;
    TransferLimits limits;
    std::chrono::milliseconds time;
    std::uint64_t pageBytes;
    std::string agent;
};

// Both front ends apply their settings through the one function: every number is brought into
// its range, and an empty agent is the program's own.
TEST(RunSettingsTest, EveryValueIsAppliedWithinItsRange) {
    using std::chrono::minutes;
    const RangeCase cases[] = {
        {"the defaults",
         RunSettings{},
         {8, 2},
         minutes(10),
         100ull << 20,
         "Mozilla/3.0 (compatible)"},
        {"the highest values",
         FirstSettings(64, 32, "A/1", 1440, 65536, false),
         {64, 32},
         minutes(1440),
         65536ull << 20,
         "A/1"},
        {"below every range",
         FirstSettings(0, -3, "", 0, 0, false),
         {1, 1},
         minutes(1),
         1ull << 20,
         "Mozilla/3.0 (compatible)"},
        {"above every range",
         FirstSettings(65, 33, "B", 1441, 65537, true),
         {64, 32},
         minutes(1440),
         65536ull << 20,
         "B"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPort port;
        Network net(port);
        ApplyRunSettings(c.settings, net);
        EXPECT_EQ(net.Limits.MaxInFlight, c.limits.MaxInFlight);
        EXPECT_EQ(net.Limits.PerHost, c.limits.PerHost);
        EXPECT_EQ(net.Downloads.Time, c.time);
        EXPECT_EQ(net.Downloads.PageBytes, c.pageBytes);
        EXPECT_EQ(net.Headers.Agent, c.agent);
    }
}

} // namespace
} // namespace vestrel::test
