// Go with "Auto Verify Links" ticked: the search's rows are checked before the run completes.
#include "checking_fixture.h"
#include "common/line_file.h"
#include "session/completion_signal.h"
#include "session/session.h"

#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

// Runs searches against a local page with one working and one missing link, and checks that
// ticking auto verify turns the new rows from "Pending" into "Passed" or "Failed" within the same
// RunSearch call. The constructor prepares the server and the engine list; Rows() reduces the
// session's rows to address and status for comparison.
class AutoVerifyTest : public ::testing::Test, public CheckingFixture {
protected:
    AutoVerifyTest() {
        server.Get("/serp", TestServer::Text("<a href=\"" + server.Url("/ok") + "\">1</a>" +
                                             "<a href=\"" + server.Url("/missing") + "\">2</a>"));
        server.Get("/ok", TestServer::Text("ok"));
        server.Get("/missing", TestServer::Text("no", 404));
        WriteLines(paths.EngineListPath(), {"Local," + server.Url("/serp") + "?q=,@"});
    }

    std::vector<std::pair<std::string, std::string>> Rows() const {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const ResultRow& row : session->Rows().Rows()) {
            rows.emplace_back(row.Url, row.Status);
        }
        return rows;
    }
};

TEST_F(AutoVerifyTest, GoChecksEveryRowWhenTicked) {
    SearchRequest inputs;
    inputs.Keywords = "fox";
    inputs.AutoVerify = true;
    session->RunSearch(inputs);

    EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{
                          {server.Url("/ok"), "Passed"}, {server.Url("/missing"), "Failed"}}));
    // The order matters: the check runs inside the search, so its completion is signalled before
    // the search's own.
    EXPECT_EQ(port.OpenedKeys(), (std::vector<std::string>{CompletionKeyPath("Check Complete"),
                                                           CompletionKeyPath("Search Complete")}));
    EXPECT_EQ(port.StatusText(), "Completed Search");

    // The same search again without the tick replaces the checked rows with fresh ones, which stay
    // "Pending".
    inputs.AutoVerify = false;
    session->RunSearch(inputs);
    EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{
                          {server.Url("/ok"), "Pending"}, {server.Url("/missing"), "Pending"}}));
}

TEST_F(AutoVerifyTest, AStoppedSearchIsStillChecked) {
    // Stop is requested while the first link is being added, so /missing never becomes a row. The
    // check that follows must not be held back by that stop request.
    port.OnStatus("Adding " + server.Url("/ok"), [this] { session->RequestStop(); });
    SearchRequest inputs;
    inputs.Keywords = "fox";
    inputs.AutoVerify = true;
    session->RunSearch(inputs);

    EXPECT_EQ(Rows(),
              (std::vector<std::pair<std::string, std::string>>{{server.Url("/ok"), "Passed"}}));
    EXPECT_EQ(port.OpenedKeys().front(), CompletionKeyPath("Check Complete"));
}

} // namespace
} // namespace vestrel::test
