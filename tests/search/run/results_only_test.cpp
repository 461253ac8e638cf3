// "Results only" in a whole search against the loopback server: an engine with a rule lists
// only the links its rule keeps and never requests the others; one without lists every link.
// The search keeps its pages, from which a rule is learned, saved and used by the next search.
#include "engines/result_profiles.h"
#include "search/rules/rule_learner.h"
#include "search/search_run_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

// Two results of an engine between its own links.
const std::string kPage =
    "<html><body>"
    "<div class=nav><a href=/settings>settings</a> <a href=/login>login</a></div>"
    "<ol class=results>"
    "<li class=r><a href=/r1>one</a></li>"
    "<li class=r><a href=/r2>two</a></li>"
    "<li class=r><a href=/r3>three</a></li>"
    "</ol>"
    "<div class=foot><a href=/about>about</a></div>"
    "</body></html>";

class ResultsOnlyTest : public SearchRunTest {
protected:
    void SetUp() override { server.Get("/serp", TestServer::Text(kPage)); }

    void WriteRules(const std::vector<std::string>& lines) const {
        WriteLines(ProfilesPath(paths.EngineListPath()), lines);
    }

    void SetResultsOnly(bool resultsOnly) {
        RunSettings settings = session->Settings();
        settings.ResultsOnly = resultsOnly;
        session->Apply(settings);
    }

    void Search(bool resultsOnly, bool keep = false, const std::string& phrase = "fox") {
        SetResultsOnly(resultsOnly);
        SearchRequest inputs;
        inputs.Keywords = phrase;
        inputs.KeepPages = keep;
        session->RunSearch(inputs);
    }

    std::vector<std::string> Probed() const {
        std::vector<std::string> heads = Requested("HEAD");
        std::sort(heads.begin(), heads.end());
        return heads;
    }

    const std::vector<std::string> every_ = {"/settings", "/login", "/r1", "/r2", "/r3", "/about"};
    const std::vector<std::string> results_ = {"/r1", "/r2", "/r3"};
};

TEST_F(ResultsOnlyTest, AnEngineWithARuleListsOnlyWhatItKeeps) {
    WriteEngines({EngineLine("Ruled", "/serp")});
    WriteExclusions({});
    WriteRules({"Ruled,.r"});
    Search(true);
    EXPECT_EQ(RowUrls(), Urls(results_));
    // The links the rule drops never reach the server.
    EXPECT_EQ(Probed(), (std::vector<std::string>{"/r1", "/r2", "/r3"}));
    EXPECT_TRUE(Completed());
    EXPECT_EQ(CacheFileCount(), 0u);
}

// A page of `results` marked with the class the rule knows or with another one (the engine
// changed its pages), and a footer link either way.
std::string ResultPage(int results, const std::string& resultClass) {
    std::string page = "<html><body><ol>";
    for (int i = 0; i < results; ++i) {
        page += "<li class=" + resultClass + "><a href=/hit" + std::to_string(i) + ">hit</a></li>";
    }
    return page + "</ol><div class=foot><a href=/about>about</a></div></body></html>";
}

// A rule that stops matching says so: nothing kept of a page with links fails the engine with
// the reason, far fewer than on the engine's other pages is noted and named at the end; Results
// only never falls back to every link.
TEST_F(ResultsOnlyTest, ARuleThatStopsMatchingSaysSo) {
    server.Get("/changing", [](const httplib::Request& request, httplib::Response& response) {
        const std::string phrase = request.get_param_value("q");
        const std::string page = phrase == "old"    ? ResultPage(8, "r")
                                 : phrase == "thin" ? ResultPage(1, "r")
                                                    : ResultPage(8, "fresh");
        response.set_content(page, "text/html");
    });
    WriteEngines({EngineLine("Ruled", "/changing")});
    WriteExclusions({});
    WriteRules({"Ruled,.r"});
    SetResultsOnly(true);
    SearchRequest request;
    request.MultiMode = true;
    request.PhraseFile = WriteFile("phrases.txt", "old\r\nthin\r\nnew\r\n");
    session->RunSearch(request);

    const std::vector<EngineOutcome>& outcomes = session->LastRun().Outcomes();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].Verdict, EngineVerdict::Answered);
    EXPECT_EQ(outcomes[0].RuleNote, "");
    EXPECT_EQ(outcomes[0].Links, 8u);
    EXPECT_EQ(outcomes[1].Verdict, EngineVerdict::Answered);
    EXPECT_EQ(outcomes[1].RuleNote, kRuleKeptFewer);
    EXPECT_EQ(outcomes[2].Verdict, EngineVerdict::Failed);
    EXPECT_EQ(outcomes[2].Reason, kRuleKeptNothing);
    EXPECT_EQ(outcomes[2].Links, 0u);
    // The footer link of the changed page is not listed in its place.
    EXPECT_EQ(RowUrls().size(), 8u);
    for (const std::string& url : RowUrls()) {
        EXPECT_EQ(url.find("/about"), std::string::npos);
    }
    EXPECT_EQ(port.StatusText(),
              std::string("Completed Search - 1 of 1 engine failed: Ruled (") + kRuleKeptNothing +
                  ") (result rule kept far fewer links than usual: Ruled; use Learn results "
                  "again)");
    EXPECT_NE(session->LastRun().Lines()[1].find(kRuleKeptFewer), std::string::npos);
}

// Without "Results only", or for an engine without a (readable) rule, every link is listed and
// probed as before.
struct EveryLinkCase {
    const char* name;
    bool resultsOnly;
    std::vector<std::string> rules;
    bool reportsNoRule; // the end of the search names the engine
};

class EveryLinkListed : public ResultsOnlyTest,
                        public ::testing::WithParamInterface<EveryLinkCase> {};

TEST_P(EveryLinkListed, AsWithoutRules) {
    WriteEngines({EngineLine("Plain", "/serp")});
    WriteExclusions({});
    WriteRules(GetParam().rules);
    Search(GetParam().resultsOnly);
    EXPECT_EQ(RowUrls(), Urls(every_));
    std::vector<std::string> all = every_;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(Probed(), all);
    const std::vector<std::string> noRule =
        GetParam().reportsNoRule ? std::vector<std::string>{"Plain"} : std::vector<std::string>{};
    EXPECT_EQ(session->LastRun().EnginesWithoutRule(), noRule);
    EXPECT_EQ(port.StatusText(), CompletedSearchText(noRule));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EveryLinkListed,
    ::testing::Values(EveryLinkCase{"ResultsOnlyOff", false, {"Plain,.r"}, false},
                      EveryLinkCase{"ResultsOnlyOffNoRule", false, {}, false},
                      EveryLinkCase{"NoRuleForTheEngine", true, {"Other,.r"}, true},
                      EveryLinkCase{"NoProfilesAtAll", true, {}, true},
                      EveryLinkCase{"AnUnreadableRule", true, {"Plain,r"}, true},
                      EveryLinkCase{"TitlesCompareExactly", true, {"plain,.r"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultsOnlyTest, EachEngineByItsOwnRule) {
    server.Get("/serp2",
               TestServer::Text("<p><a href=/x1>x1</a></p><div class=r><a href=/x2>x2</a></div>"));
    WriteEngines({EngineLine("Plain", "/serp2"), EngineLine("Ruled", "/serp")});
    WriteExclusions({});
    WriteRules({"Ruled,a.missing | .r"});
    Search(true);
    EXPECT_EQ(RowUrls(), Urls({"/x1", "/x2", "/r1", "/r2", "/r3"}));
    EXPECT_EQ(session->LastRun().EnginesWithoutRule(), std::vector<std::string>{"Plain"});
}

// The end of a "Results only" search names each engine asked that had no rule, once, in the
// order asked; an engine not ticked is not asked, so not named; the next search starts afresh.
TEST_F(ResultsOnlyTest, TheEndOfTheSearchNamesTheEnginesWithoutARule) {
    WriteEngines({EngineLine("Bare", "/serp"), EngineLine("Ruled", "/serp"),
                  EngineLine("Unticked", "/serp"), EngineLine("Also bare", "/serp")});
    WriteExclusions({});
    WriteRules({"Ruled,.r"});
    const std::string phrases = WriteFile("phrases.txt", "owl\r\nfox\r\n");
    SearchRequest inputs;
    inputs.MultiMode = true;
    inputs.PhraseFile = phrases;
    inputs.Ticked = std::vector<bool>{true, true, false, true};
    SetResultsOnly(true);
    session->RunSearch(inputs);
    EXPECT_EQ(session->LastRun().EnginesWithoutRule(),
              (std::vector<std::string>{"Bare", "Also bare"}));
    EXPECT_EQ(port.StatusText(),
              "Completed Search (no result rule, every link listed: Bare, Also bare)");

    WriteRules({"Ruled,.r", "Bare,.r", "Unticked,.r", "Also bare,.r"});
    Search(true);
    EXPECT_TRUE(session->LastRun().EnginesWithoutRule().empty());
    EXPECT_TRUE(Completed());
}

// The whole learning road in the core: a search keeps its pages; two rows marked by their
// addresses (one after its redirect) give a rule; saved, it makes the next search list the
// results alone.
TEST_F(ResultsOnlyTest, ARuleLearnedFromMarkedRowsServesTheNextSearch) {
    server.Get("/r1", TestServer::RedirectTo("/landing1"));
    server.Get("/landing1", TestServer::Text("one"));
    WriteEngines({EngineLine("Learner", "/serp")});
    WriteExclusions({});
    const RunPages& pages = session->KeptPages();
    Search(false, true);
    ASSERT_EQ(RowUrls(), Urls({"/settings", "/login", "/landing1", "/r2", "/r3", "/about"}));
    ASSERT_EQ(pages.size(), 1u);

    const ProposedRule proposal =
        LearnFromRun(pages, "Learner", "fox", {server.Url("/landing1"), server.Url("/r2")});
    EXPECT_TRUE(proposal.Unfound.empty());
    EXPECT_EQ(FormatResultRule(proposal.Rule), ".r");
    EXPECT_EQ(proposal.Kept, (std::vector<size_t>{2, 3, 4}));
    SaveProfiles(ProfilesPath(paths.EngineListPath()),
                 {{"Learner", FormatResultRule(proposal.Rule)}});

    server.ClearRequests();
    Search(true, true);
    EXPECT_EQ(RowUrls(), Urls({"/landing1", "/r2", "/r3"}));
    // The page is kept whole, every link with its context, whatever the rule listed.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages.Find("Learner", "fox")->Links.size(), 6u);
    EXPECT_EQ(pages.Find("Learner", "fox")->Contexts.size(), 6u);
}

// A search of several phrases keeps a page for each; the next search starts afresh.
TEST_F(ResultsOnlyTest, KeepsAPagePerPhraseUntilTheNextSearch) {
    WriteEngines({EngineLine("Kept", "/serp")});
    WriteExclusions({});
    const std::string phrases = WriteFile("phrases.txt", "owl\r\nfox\r\n");
    const RunPages& pages = session->KeptPages();
    SearchRequest inputs;
    inputs.MultiMode = true;
    inputs.PhraseFile = phrases;
    inputs.KeepPages = true;
    session->RunSearch(inputs);
    EXPECT_EQ(pages.size(), 2u);
    ASSERT_NE(pages.Find("Kept", "owl"), nullptr);
    EXPECT_EQ(pages.OthersOf(*pages.Find("Kept", "owl")).size(), 1u);

    Search(false, true, "cat");
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_NE(pages.Find("Kept", "cat"), nullptr);
}

} // namespace
} // namespace vestrel::test
