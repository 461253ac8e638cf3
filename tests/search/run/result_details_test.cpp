// A search gives each row its details beside it: rank across the engine's pages, page, title,
// snippet and the engines that listed the same result, those whose link was a duplicate too.
// The rows themselves are those of a search without details.
#include "engines/result_profiles.h"
#include "search/search_run_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

// Results in blocks of class "r": a title link, the address shown and a snippet; the engine's
// own links around them; a next link on the first page.
std::string RuledPage(const std::vector<std::string>& results, const std::string& next) {
    std::string page = "<html><body><div class=nav><a href=/settings>Settings</a></div><ol>";
    for (const std::string& r : results) {
        page += "<li class=r><h2><a href=/" + r + ">Title &amp; " + r +
                "</a></h2><cite>example.com &rsaquo; " + r + "</cite><p>About <b>" + r +
                "</b>,\n  in   brief.</p></li>";
    }
    page += "</ol>";
    if (!next.empty()) {
        page += "<a href=" + next + ">Next</a>";
    }
    return page + "</body></html>";
}

class ResultDetailsTest : public SearchRunTest {
protected:
    void SetUp() override {
        server.Get("/a1", TestServer::Text(RuledPage({"r1", "r2"}, "/a2")));
        server.Get("/a2", TestServer::Text(RuledPage({"r3", "r1"}, "")));
        // An engine without a rule: its rows have titles, not snippets.
        server.Get("/b",
                   TestServer::Text("<html><body><a href=/home>Home</a> "
                                    "<a href=" +
                                    server.Url("/r3") +
                                    "?utm_source=b>"
                                    "Three <i>again</i></a> <a href=/r2>Two</a></body></html>"));
        WriteEngines({EngineLine("A", "/a1"), EngineLine("B", "/b")});
        WriteExclusions({"settings", "home"});
        WriteLines(ProfilesPath(paths.EngineListPath()), {"A,.r <h2> ; block .r"});
        RunSettings settings = session->Settings();
        settings.ResultPages = 2;
        settings.EnginePause = std::chrono::milliseconds(0);
        session->Apply(settings);
    }

    ResultDetails DetailsOf(const std::string& path) const {
        const ResultList& rows = session->Rows();
        for (size_t k = 0; k < rows.Count(); ++k) {
            if (rows.At(k).Url == server.Url(path) ||
                rows.At(k).Url == server.Url(path) + "?utm_source=b") {
                // A row without details shows as rank -1, which no row has.
                ResultDetails none;
                none.Rank = -1;
                return rows.DetailsAt(k).value_or(none);
            }
        }
        ADD_FAILURE() << path << " is no row";
        return {};
    }
};

TEST_F(ResultDetailsTest, EveryRowHasItsRankPageTitleSnippetAndFinders) {
    Go();
    // The rows are what they always were: a duplicate is dropped, an excluded link is none.
    EXPECT_EQ(RowUrls(),
              (std::vector<std::string>{server.Url("/r1"), server.Url("/r2"), server.Url("/a2"),
                                        server.Url("/r3"), server.Url("/r3") + "?utm_source=b"}));
    // Without "Results only" a rank counts every link of the page, "Settings" first.
    const ResultDetails r1 = DetailsOf("/r1");
    EXPECT_EQ(r1.Rank, 2);
    EXPECT_EQ(r1.Page, 1);
    EXPECT_EQ(r1.Title, "Title & r1");
    // The address shown is no part of the snippet; blanks are folded.
    EXPECT_EQ(r1.Snippet, "About r1, in brief.");
    EXPECT_EQ(r1.FoundBy, (std::vector<EngineRank>{{"A", 2}}));

    // Ranks go on across the engine's pages ("Next" was the first page's last); a result
    // listed again keeps its first rank.
    const ResultDetails r3 = DetailsOf("/r3");
    EXPECT_EQ(r3.Rank, 5);
    EXPECT_EQ(r3.Page, 2);
    // B listed the same result (a tracking parameter apart) as its second link: both rows say so.
    EXPECT_EQ(r3.FoundBy, (std::vector<EngineRank>{{"A", 5}, {"B", 2}}));
    const ResultList& rows = session->Rows();
    const ResultDetails b3 = *rows.DetailsAt(4);
    EXPECT_EQ(b3.Title, "Three again");
    EXPECT_EQ(b3.Snippet, "");
    EXPECT_EQ(b3.Rank, 2); // among every link of B's page: "Home" is its first
    EXPECT_EQ(b3.FoundBy, r3.FoundBy);

    // B's "/r2" was dropped as a duplicate, and still counts among the finders of A's row.
    EXPECT_EQ(DetailsOf("/r2").FoundBy, (std::vector<EngineRank>{{"A", 3}, {"B", 3}}));
    EXPECT_EQ(rows.Details().FoundByText(rows.IdAt(1)), "A 3, B 3");
}

TEST_F(ResultDetailsTest, UnderResultsOnlyRanksCountTheKeptLinks) {
    RunSettings settings = session->Settings();
    settings.ResultsOnly = true;
    session->Apply(settings);
    Go();
    EXPECT_EQ(DetailsOf("/r1").Rank, 1);
    EXPECT_EQ(DetailsOf("/r2").Rank, 2);
    EXPECT_EQ(DetailsOf("/r3").Rank, 3);
    EXPECT_EQ(DetailsOf("/r3").Snippet, "About r3, in brief.");
}

} // namespace
} // namespace vestrel::test
