// Both passes keep working on the rows they meant while rows are deleted or added under them.
#include "checking/bulk_download.h"
#include "checking/verification.h"
#include "checking_fixture.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

// Chooses which session call the test makes, VerifyRows or DownloadRows; the choice also decides
// whether the expected address of "/b" is rewritten.
enum class Pass { Verify, GetAll };

struct RowChange {
    const char* label;
    std::function<void(ResultList&)> change; // done while row 1's request waits
    // What the list holds afterwards: the row's original path and its status ("Pending" when
    // untouched). "/b" stands for row 1, which Verify rewrites to where it redirects.
    std::vector<std::pair<std::string, std::string>> rows;
};

// A function-local static is built on first call, so the list exists when the suite registration
// below asks for its size during static initialisation. It lives on to the end of the program, so
// references into it stay valid.
const std::vector<RowChange>& RowChanges() {
    static const std::vector<RowChange> changes = {
        {"row before deleted",
         [](ResultList& l) { l.Remove(0); },
         {{"/b", "Passed"}, {"/c", "Failed"}, {"/d", "Passed"}}},
        {"row under work deleted",
         [](ResultList& l) { l.Remove(1); },
         {{"/a", "Passed"}, {"/c", "Failed"}, {"/d", "Passed"}}},
        {"rows after deleted",
         [](ResultList& l) {
             // The higher index goes first: removing row 2 first would move "/d" down to index 2
             // and leave nothing at index 3.
             l.Remove(3);
             l.Remove(2);
         },
         {{"/a", "Passed"}, {"/b", "Passed"}}},
        {"list emptied", [](ResultList& l) { l.Clear(); }, {}},
        {"row added",
         [](ResultList& l) {
             // Added after the pass has begun, so it is expected to stay "Pending": a pass does
             // not take up rows that arrive under it.
             l.Append(ResultRow{"Engine", "phrase", "/e", "Pending", 0});
         },
         {{"/a", "Passed"},
          {"/b", "Passed"},
          {"/c", "Failed"},
          {"/d", "Passed"},
          {"/e", "Pending"}}},
    };
    return changes;
}

class PassRowChangesTest : public ::testing::TestWithParam<std::tuple<Pass, size_t>>,
                           public CheckingFixture {};

TEST_P(PassRowChangesTest, MarksOnlyRowsStillListed) {
    const auto [pass, which] = GetParam();
    const RowChange& rc = RowChanges()[which];
    server.Get("/a", TestServer::Text("a"));
    server.Get("/b", [this](const httplib::Request&, httplib::Response& response) {
        server.Sleep(300ms); // long enough for the change to land inside the request
        response.status = 302;
        response.set_header("Location", "/final");
    });
    server.Get("/final", TestServer::Text("b"));
    server.Get("/c", TestServer::Text("no", 404));
    server.Get("/d", TestServer::Text("d"));
    for (const char* path : {"/a", "/b", "/c", "/d"}) {
        AddRow(server.Url(path));
    }
    // Must be set before the pass starts. With one request at a time, "/a" is already marked and
    // "/c" not yet asked for when the change happens.
    OnPumpOnceRequested("/b", [this, &rc] { rc.change(session->Rows()); });

    TempDir out;
    if (pass == Pass::Verify) {
        session->VerifyRows();
    } else {
        session->DownloadRows(out.Path().string());
    }

    std::vector<std::pair<std::string, std::string>> seen;
    for (const ResultRow& row : session->Rows().Rows()) {
        seen.emplace_back(row.Url, row.Status);
    }
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& [path, status] : rc.rows) {
        // "/e" was appended as a bare path and is compared as such, while the others get the
        // server's address. For "row before deleted" under Verify the list becomes "/final"
        // Passed, "/c" Failed, "/d" Passed; under Get All the first address stays "/b".
        std::string url = path == "/e" ? path : server.Url(path);
        if (path == "/b" && pass == Pass::Verify) {
            url = server.Url("/final"); // the redirect followed its row
        }
        expected.emplace_back(url, status);
    }
    EXPECT_EQ(seen, expected) << rc.label;
    EXPECT_FALSE(port.Busy());
    EXPECT_EQ(port.OpenedKeys().size(), 1u);
}

// Two passes times five changes give ten tests. Range leaves out its end, so the indices run from
// 0 to 4.
INSTANTIATE_TEST_SUITE_P(Both, PassRowChangesTest,
                         ::testing::Combine(::testing::Values(Pass::Verify, Pass::GetAll),
                                            ::testing::Range<size_t>(0, RowChanges().size())),
                         [](const ::testing::TestParamInfo<std::tuple<Pass, size_t>>& info) {
                             std::string name =
                                 std::get<0>(info.param) == Pass::Verify ? "Verify_" : "GetAll_";
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so "row before deleted" under Verify becomes
                             // "Verify_row_before_deleted". Labels must stay distinct, or two
                             // tests would share a name.
                             for (const char* c = RowChanges()[std::get<1>(info.param)].label;
                                  *c != '\0'; ++c) {
                                 name += *c == ' ' ? '_' : *c;
                             }
                             return name;
                         });

} // namespace
} // namespace vestrel::test
