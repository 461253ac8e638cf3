#include "checking/bulk_download.h"
#include "checking_fixture.h"
#include "common/errors.h"
#include "common/tick_count.h"
#include "search/run/search_run.h"
#include "session/completion_signal.h"
#include "support/small_tmpfs.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Binary mode keeps the bytes as they were saved. An empty file gives an empty string, but so does
// one that cannot be opened, so a test that cares about the difference must look at the folder's
// listing.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// File name -> contents of everything in the folder.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadAll(entry.path());
    }
    return files;
}

// Recognises the fallback names made from the tick count, which a test cannot predict:
// "123456.html" and "123456_1.html" match, "page.html" does not. The whole name has to match, not
// a part of it.
bool IsTickName(const std::string& name) {
    static const std::regex tickName(R"(\d+(_\d+)?\.html)");
    return std::regex_match(name, tickName);
}

// GoogleTest builds a new fixture for each test, so each starts with its own empty target folder.
class BulkDownloadTest : public ::testing::Test, public CheckingFixture {
protected:
    std::string Folder() const { return out.Path().string(); }
    TempDir out;
};

TEST_F(BulkDownloadTest, NamesEachFileAfterItsDocument) {
    server.Get("/docs/page.html", TestServer::Text("A"));
    server.Get("/docs/search.php", TestServer::Text("B"));
    server.Get("/docs/", TestServer::Text("C"));
    server.Get("/other/page.html", TestServer::Text("D"));
    server.Get("/a-b_c.html", TestServer::Text("E"));
    server.Get("/x/!!!", TestServer::Text("F"));
    // The handlers for the two dot addresses stand at the resolved paths: "/dot/." is requested as
    // "/dot/" and "/dd/sub/.." as "/dd/".
    server.Get("/dot/", TestServer::Text("G"));
    server.Get("/dd/", TestServer::Text("H"));
    server.Get("/existing.html", TestServer::Text("I"));
    // Written before the run; it must still hold "old" afterwards, as a download never overwrites
    // a file that is already there.
    std::ofstream(out.File("existing.html"), std::ios::binary) << "old";

    AddRow(server.Url("/docs/page.html"));
    AddRow(server.Url("/docs/search.php?q=1&x=2"));
    AddRow(server.Url("/docs/"));           // no document name
    AddRow(server.Url("/other/page.html")); // the same name again
    AddRow(server.Url("/a-b_c.html"));      // a hyphen is not allowed in a file name
    AddRow(server.Url("/x/!!!"));           // nothing left after cleaning
    AddRow(server.Url("/dot/."));           // would name the folder itself
    AddRow(server.Url("/dd/sub/.."));       // would name the folder above
    AddRow(server.Url("/existing.html"));   // a file of that name is already there

    session->DownloadRows(Folder());

    for (const ResultRow& row : session->Rows().Rows()) {
        EXPECT_EQ(row.Status, "Passed") << row.Url;
        EXPECT_EQ(row.ImageIndex, kImagePassed) << row.Url;
    }
    // Files named after their document are compared by name and contents, those with a tick-count
    // name by contents alone.
    std::map<std::string, std::string> named;
    std::vector<std::string> tickNamed;
    for (const auto& [name, body] : FolderContents(out.Path())) {
        if (IsTickName(name)) {
            tickNamed.push_back(body);
        } else {
            named[name] = body;
        }
    }
    EXPECT_EQ(named, (std::map<std::string, std::string>{{"page.html", "A"},
                                                         {"search.php", "B"},
                                                         {"ab_c.html", "E"},
                                                         {"existing.html", "old"}}));
    // Sorted because the folder is listed in no particular order.
    std::sort(tickNamed.begin(), tickNamed.end());
    EXPECT_EQ(tickNamed, (std::vector<std::string>{"C", "D", "F", "G", "H", "I"}));
    // The run leaves its last status and position standing.
    EXPECT_EQ(port.StatusText().rfind("Finished Downloading ", 0), 0u) << port.StatusText();
    // The position is the index of the last row, counted from 0: nine rows end at 8.
    EXPECT_EQ(port.ProgressPosition(), 8);
    EXPECT_FALSE(port.Busy());
    EXPECT_EQ(port.OpenedKeys(), std::vector<std::string>{CompletionKeyPath("Get All Complete")});
}

TEST_F(BulkDownloadTest, StatusTextsComeFromEachDownload) {
    server.Get("/p.html", TestServer::Text("p"));
    AddRow(server.Url("/p.html"));
    // The run must clear this old request when it begins; otherwise it would end before the first
    // page.
    session->RequestStop(); // left over from an earlier stopped run

    session->DownloadRows(Folder());

    EXPECT_EQ(port.StatusTexts(), (std::vector<std::string>{"Downloading p.html to cache",
                                                            "Finished Downloading p.html"}));
    // The maximum is the last row's index, so a single row gives 0.
    EXPECT_EQ(port.ProgressMax(), 0);
    EXPECT_FALSE(session->StopRequested());
    EXPECT_EQ(ReadAll(out.File("p.html")), "p");
}

// Two pages of the same millisecond, or a page whose tick-count name is taken, get a counter.
TEST_F(BulkDownloadTest, TickCountNameThatIsTakenGetsACounter) {
    server.Get("/t/", TestServer::Text("new"));
    AddRow(server.Url("/t/"));
    // Every tick-count name of the next few seconds is taken already.
    const uint32_t now = TickCount();
    // Takes 4000 consecutive names, one per millisecond, so that whichever tick count the download
    // gets within about four seconds, its plain name is in use.
    for (uint32_t t = now; t < now + 4000; ++t) {
        std::ofstream(out.File(std::to_string(t) + ".html"), std::ios::binary) << "old";
    }

    session->DownloadRows(Folder());

    ASSERT_EQ(session->Rows().At(0).Status, "Passed");
    std::vector<std::string> fresh;
    for (const auto& [name, body] : FolderContents(out.Path())) {
        if (body != "old") {
            fresh.push_back(name);
            EXPECT_EQ(body, "new");
        }
    }
    ASSERT_EQ(fresh.size(), 1u);
    // No name with a counter exists yet, so the first one tried, "_1", is free.
    EXPECT_TRUE(std::regex_match(fresh[0], std::regex(R"(\d+_1\.html)"))) << fresh[0];
}

// A document name longer than a file name may be (255 bytes) is cut in front of its suffix,
// and the run goes on with the rows after it.
TEST_F(BulkDownloadTest, LongDocumentNamesAreShortenedKeepingTheirSuffix) {
    struct Case {
        std::string document; // the last part of the address's path
        std::string file;     // the name it is saved under; empty: a tick-count name
    };
    const std::string a296(296, 'a');
    // The limit covers name and suffix together: 296 "a" plus ".html" is 301 bytes, so 250 "a"
    // stay in front of the 5-byte suffix. A suffix too long to keep is cut at the end, as with
    // "c.". Hyphens are removed before measuring, so 200 "g" and ".php" make 204 bytes and need no
    // cut. With ".tar." the suffix is 141 bytes, which leaves 114 for the "h".
    const std::vector<Case> cases = {
        {a296 + ".html", std::string(250, 'a') + ".html"},
        {std::string(300, 'b'), std::string(255, 'b')},
        {"c." + std::string(299, 'd'), "c." + std::string(253, 'd')},
        {"e." + std::string(253, 'f'), "e." + std::string(253, 'f')}, // 255 exactly
        {std::string(200, 'g') + std::string(100, '-') + ".php", std::string(200, 'g') + ".php"},
        // The suffix is what follows the last ".".
        {std::string(140, 'h') + ".tar." + std::string(140, 'i'),
         std::string(114, 'h') + "." + std::string(140, 'i')},
        {a296 + ".html", ""}, // fitted to the first row's name, which is taken: tick count
        {"short.html", "short.html"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // The row number in the path keeps the addresses apart, since rows 0 and 6 have the same
        // document name.
        const std::string path = "/r" + std::to_string(i) + "/" + cases[i].document;
        server.Get(path, TestServer::Text("page " + std::to_string(i)));
        AddRow(server.Url(path));
    }

    session->DownloadRows(Folder());

    std::map<std::string, std::string> expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(session->Rows().At(i).Status, "Passed") << i;
        if (!cases[i].file.empty()) {
            // Checks the table itself: an expected name above the limit would be a mistake in the
            // test.
            EXPECT_LE(cases[i].file.size(), 255u);
            expected[cases[i].file] = "page " + std::to_string(i);
        }
    }
    std::map<std::string, std::string> named;
    std::vector<std::string> tickNamed;
    for (const auto& [name, body] : FolderContents(out.Path())) {
        if (IsTickName(name)) {
            tickNamed.push_back(body);
        } else {
            named[name] = body;
        }
    }
    EXPECT_EQ(named, expected);
    // Only row 6 falls back to a tick count. Its name is shortened to the one row 0 already used,
    // and it is not shortened further to make it unique.
    EXPECT_EQ(tickNamed, std::vector<std::string>{"page 6"});
    EXPECT_EQ(server.Requests().size(), cases.size());
}

// The parameter says whether the chosen folder is passed with a "/" at its end.
class FolderSeparatorTest : public BulkDownloadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FolderSeparatorTest, SameTargetWithOrWithoutTrailingSeparator) {
    server.Get("/d/page.html", TestServer::Text("A"));
    AddRow(server.Url("/d/page.html"));
    fs::create_directory(out.Path() / "pick");
    const std::string folder = out.File("pick") + (GetParam() ? "/" : "");

    session->DownloadRows(folder);

    EXPECT_EQ(ReadAll(out.Path() / "pick" / "page.html"), "A");
    // This is the name that would result from joining folder and document without a separator.
    EXPECT_FALSE(fs::exists(out.Path() / "pickpage.html"));
    EXPECT_EQ(port.StatusTexts().front(), "Downloading page.html to cache");
}

INSTANTIATE_TEST_SUITE_P(Both, FolderSeparatorTest, ::testing::Bool());

TEST_F(BulkDownloadTest, FailedDownloadsAreMarkedAndLeaveNoFile) {
    server.Get("/missing.html", TestServer::Text("not here", 404));
    server.Get("/broken.html", TestServer::Text("trouble", 500));
    server.Get("/fine.html", TestServer::Text("fine"));
    // Status 204 is a success without a body, so the row passes and an empty file is kept.
    server.Get("/empty.html",
               [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    // Each row starts with the opposite of the mark it should end with, so a row the run left
    // alone would fail the comparison.
    AddRow(server.Url("/missing.html"), "Passed", kImagePassed);
    AddRow(RefusedUrl("/gone.html"), "Passed", kImagePassed);
    AddRow(server.Url("/broken.html"), "Passed", kImagePassed);
    AddRow(server.Url("/fine.html"), "Failed", kImageFailed);
    AddRow(server.Url("/empty.html"), "Failed", kImageFailed);

    session->DownloadRows(Folder());

    const std::vector<std::pair<std::string, int>> expected = {{"Failed", kImageFailed},
                                                               {"Failed", kImageFailed},
                                                               {"Failed", kImageFailed},
                                                               {"Passed", kImagePassed},
                                                               {"Passed", kImagePassed}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(session->Rows().At(i).Status, expected[i].first) << session->Rows().At(i).Url;
        EXPECT_EQ(session->Rows().At(i).ImageIndex, expected[i].second)
            << session->Rows().At(i).Url;
    }
    // A page that answered with nothing is still a page; a failed request leaves nothing.
    EXPECT_EQ(FolderContents(out.Path()),
              (std::map<std::string, std::string>{{"fine.html", "fine"}, {"empty.html", ""}}));
}

TEST_F(BulkDownloadTest, StopDuringSlowDownloadEndsTheRun) {
    server.Get("/a.html", TestServer::Text("a"));
    // The page needs 10 seconds and the run is allowed 8, so the test passes only if Stop breaks
    // off the wait.
    server.Get("/slow.html", server.SlowBody(10s, "late"));
    server.Get("/c.html", TestServer::Text("c"));
    AddRow(server.Url("/a.html"));
    AddRow(server.Url("/slow.html"), "Passed", kImagePassed);
    AddRow(server.Url("/c.html"), "Passed", kImagePassed);
    // Stop comes from inside the run, once the server has seen the request for the slow page;
    // asked for before DownloadRows, it would be cleared at the start.
    OnPumpOnceRequested("/slow.html", [this] { session->RequestStop(); });

    const auto start = std::chrono::steady_clock::now();
    session->DownloadRows(Folder());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s) << "the abort did not end the wait";

    EXPECT_EQ(session->Rows().At(0).Status, "Passed");
    EXPECT_EQ(session->Rows().At(1).Status, "Passed"); // cut off by Stop: as it was
    EXPECT_EQ(session->Rows().At(1).ImageIndex, kImagePassed);
    EXPECT_EQ(session->Rows().At(2).Status, "Passed"); // not reached: as it was
    EXPECT_EQ(server.RequestedPaths(), (std::vector<std::string>{"/a.html", "/slow.html"}));
    // Nothing of slow.html had arrived when it was cut off, so no empty file is left for it.
    EXPECT_EQ(FolderContents(out.Path()), (std::map<std::string, std::string>{{"a.html", "a"}}));
    EXPECT_FALSE(port.Busy());
    // The closing text and the completion signal come after a stopped run as well.
    EXPECT_EQ(port.StatusText(), "Finished Downloading slow.html");
    EXPECT_EQ(port.OpenedKeys(), std::vector<std::string>{CompletionKeyPath("Get All Complete")});
}

// A download Stop cut off keeps what had arrived, and its row keeps the status it had: a part
// of a page proves nothing either way.
TEST_F(BulkDownloadTest, StopAfterPartOfThePageArrivedKeepsItAndTheRowsStatus) {
    const std::string first(256 * 1024, 'x');
    // The first 256 KiB are sent at once and the rest only after 10 seconds, which leaves time to
    // stop with part of the page on disk.
    server.Get("/part.html", server.Delayed(first, 10s, "rest"));
    AddRow(server.Url("/part.html"), "Passed", kImagePassed);
    const std::string target = out.File("part.html");
    port.When(
        [&target](const PortCall& c) {
            // This form of file_size reports a missing file through the error code instead of
            // throwing, and returns the largest value of its type. That is greater than 0, hence
            // the second comparison: Stop must wait for real bytes in the file.
            std::error_code ignored;
            return c.kind == PortCall::ProcessMessages && fs::file_size(target, ignored) > 0 &&
                   fs::file_size(target, ignored) != static_cast<uintmax_t>(-1);
        },
        [this] { session->RequestStop(); });

    session->DownloadRows(Folder());

    EXPECT_EQ(session->Rows().At(0).Status, "Passed");
    EXPECT_EQ(session->Rows().At(0).ImageIndex, kImagePassed);
    const std::string kept = ReadAll(target);
    EXPECT_FALSE(kept.empty());
    // How much had been written when Stop came varies, so the file only has to be a beginning of
    // the first part.
    EXPECT_EQ(kept, first.substr(0, kept.size()));
    EXPECT_EQ(port.OpenedKeys(), std::vector<std::string>{CompletionKeyPath("Get All Complete")});
}

TEST_F(BulkDownloadTest, CancelledFolderDialogOnlySignals) {
    server.Get("/a.html", TestServer::Text("a"));
    AddRow(server.Url("/a.html"));
    const std::vector<ResultRow> before = session->Rows().Rows();

    // No folder value stands for the cancelled dialog. The completion signal is still given, and
    // it is the only call on the port: no status text, no progress, no busy state.
    session->DownloadRows(std::nullopt);

    EXPECT_EQ(port.Calls(), (std::vector<PortCall>{
                                {PortCall::OpenKey, CompletionKeyPath("Get All Complete"), 0}}));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(session->Rows().Rows(), before);
    EXPECT_TRUE(fs::is_empty(out.Path()));
}

TEST_F(BulkDownloadTest, EmptyListDownloadsNothing) {
    session->DownloadRows(Folder());

    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(fs::is_empty(out.Path()));
    EXPECT_FALSE(port.Busy());
    EXPECT_EQ(port.OpenedKeys(), std::vector<std::string>{CompletionKeyPath("Get All Complete")});
}

TEST_F(BulkDownloadTest, FolderThatCannotTakeTheFileEndsTheRun) {
    server.Get("/a.html", TestServer::Text("a"));
    AddRow(server.Url("/a.html"));

    // The file is created before the page is requested, so the exception comes while the server
    // has seen nothing and the row is still "Pending". Unlike a failed request, it ends the run
    // without a completion signal, but the busy state is still taken back.
    EXPECT_THROW(session->DownloadRows(out.File("no-such-folder")), FileCreateError);

    EXPECT_EQ(session->Rows().At(0).Status, "Pending");
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(port.Busy());
    EXPECT_TRUE(port.OpenedKeys().empty());
}

// Get All into a folder on a full disk: no page reaches its file, so every row fails and no
// empty or cut-off file stays. A small page fails only when its file is closed, a large one
// while it arrives; the run goes on to the end either way.
TEST_F(BulkDownloadTest, AFullFolderFailsEveryRowAndKeepsNoFile) {
    const fs::path folder = out.Path() / "full";
    SmallTmpfs disk(folder);
    // The test needs a small file system of its own mounted on the folder; where that cannot be
    // done it is skipped rather than failed.
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    disk.Fill();
    server.Get("/small.html", TestServer::Text("<html>small</html>"));
    // Half a megabyte, so that writing fails while the page is still arriving, whereas the few
    // bytes of small.html fail only on closing.
    server.Get("/large.html", TestServer::Text(std::string(512 * 1024, 'x')));
    server.Get("/last.html", TestServer::Text("last"));
    for (const char* path : {"/small.html", "/large.html", "/last.html"}) {
        AddRow(server.Url(path), "Passed", kImagePassed);
    }

    session->DownloadRows(folder.string());

    for (const ResultRow& row : session->Rows().Rows()) {
        EXPECT_EQ(row.Status, "Failed") << row.Url;
        EXPECT_EQ(row.ImageIndex, kImageFailed) << row.Url;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The file that fills the disk is all that remains; each failed download has removed its own.
    EXPECT_EQ(names, std::vector<std::string>{"filler"});
    // The request for last.html shows that a write error costs only its row, unlike a file that
    // cannot be created, which ends the run.
    EXPECT_EQ(server.RequestedPaths(),
              (std::vector<std::string>{"/small.html", "/large.html", "/last.html"}));
    EXPECT_FALSE(port.Busy());
    EXPECT_EQ(port.OpenedKeys(), std::vector<std::string>{CompletionKeyPath("Get All Complete")});
}

} // namespace
} // namespace vestrel::test
