// A search with its link probes in flight several at a time lists exactly the rows of one at a
// time: same rows, same order, same saved file.
#include "documents/saved_search.h"
#include "search/search_run_fixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

class ParallelSearchTest : public SearchRunTest {
protected:
    ParallelSearchTest() {
        other.Get("/far", TestServer::Text("far"));
        other.Get("/far-moved", TestServer::RedirectTo(server.Url("/t/far")));
        server.Get("/slow", server.SlowBody(100ms, "slow"));
        for (int i = 0; i < 8; ++i) {
            const std::string k = std::to_string(i);
            server.Get("/r/" + k, TestServer::RedirectTo("/t/" + k));
            server.Get("/c1/" + k, TestServer::RedirectTo(server.Url("/c2/" + k), 301));
            server.Get("/c2/" + k, TestServer::RedirectTo("/t/c" + k, 307));
            server.Get("/x/" + k, TestServer::RedirectTo("/excluded/" + k));
        }
        const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort());
        std::vector<std::string> first;
        for (int i = 0; i < 8; ++i) {
            const std::string k = std::to_string(i);
            first.insert(first.end(),
                         {"/r/" + k, "/c1/" + k, "/x/" + k, "/plain/" + k, "/PLAIN/" + k,
                          "/missing/" + k, refused + "/p" + k, "/t/" + k, "/slow?n=" + k,
                          "/excluded/direct" + k, other.Url("/far"), other.Url("/far-moved")});
        }
        server.Get("/serp-first", TestServer::Text(Page(first)));
        // A second engine: 200 links, most of them the first page's again in other forms.
        std::vector<std::string> big;
        for (int i = 0; i < 200; ++i) {
            const std::string k = std::to_string(i % 8);
            switch (i % 5) {
            case 0:
                big.push_back("/r/" + k);
                break;
            case 1:
                big.push_back("/T/" + k);
                break;
            case 2:
                big.push_back("/new/" + std::to_string(i));
                break;
            case 3:
                big.push_back("/c2/" + k);
                break;
            default:
                big.push_back("/plain/" + std::to_string(i));
                break;
            }
        }
        server.Get("/serp-big", TestServer::Text(Page(big)));
        WriteEngines({EngineLine("First", "/serp-first"), EngineLine("Big", "/serp-big")});
        WriteExclusions({"excluded"});
        phraseFile = WriteFile("phrases.txt", "red fox\r\nblue whale\r\n");
    }

    // The rows of a whole run and the saved file they make.
    std::vector<std::string> Run(TransferLimits limits) {
        session->Net().Limits = limits;
        SearchRequest inputs;
        inputs.MultiMode = true;
        inputs.PhraseFile = phraseFile;
        inputs.AutoVerify = true;
        session->RunSearch(inputs);
        SearchDocument document;
        document.Rows = session->Rows().Rows();
        return SearchFileLines(document);
    }

    TestServer other{TestServer::Http, "127.0.0.2"};
    std::string phraseFile;
};

TEST_F(ParallelSearchTest, RowsAndSavedFileAreThoseOfOneAtATime) {
    const std::vector<std::string> one = Run(TransferLimits{1, 1});
    ASSERT_GT(one.size(), 60u);
    for (const TransferLimits limits : {TransferLimits{4, 2}, TransferLimits{16, 16}}) {
        server.ResetConcurrency();
        EXPECT_EQ(Run(limits), one) << limits.MaxInFlight << " in flight";
        EXPECT_LE(server.MaxConcurrent(), limits.PerHost + 1); // + the engine page's own GET
        EXPECT_TRUE(Completed());
    }
}

TEST_F(ParallelSearchTest, ExcludedLinksAreNeverRequestedAndARunAsksNoLinkTwice) {
    // Each phrase's probes end before the next phrase's pages are asked, so the server's log
    // tells the phrases' probes apart.
    RunSettings settings = session->Settings();
    settings.PhrasesAhead = 0;
    session->Apply(settings);
    session->Net().Limits = TransferLimits{16, 16};
    SearchRequest inputs;
    inputs.MultiMode = true;
    inputs.PhraseFile = phraseFile;
    session->RunSearch(inputs);

    std::map<std::string, int> heads;
    int pagesSeen = 0;
    for (const SeenRequest& request : server.Requests()) {
        if (request.method == "GET") {
            ++pagesSeen;
            continue;
        }
        EXPECT_EQ(request.target.find("excluded/direct"), std::string::npos) << request.target;
        // The second phrase meets only links the first one probed: nothing is asked again.
        EXPECT_LE(pagesSeen, 2) << "probe in the second phrase: " << request.target;
        ++heads[request.target];
    }
    EXPECT_EQ(pagesSeen, 4);
    // Links that start a chain or end nowhere else are asked once, however often they appear.
    for (int i = 0; i < 8; ++i) {
        const std::string k = std::to_string(i);
        for (const std::string& target :
             {"/r/" + k, "/c1/" + k, "/missing/" + k, "/slow?n=" + k, "/x/" + k}) {
            EXPECT_EQ(heads[target], 1) << target;
        }
    }
}

} // namespace
} // namespace vestrel::test
