// Fetching an address into a file: what is left on disk, and what the status line says.
#include "common/ascii.h"
#include "common/errors.h"
#include "common/line_file.h"
#include "support/recording_port.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "web/page_download.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

// The order of the members matters: net is built on port, so port comes first. Destruction runs
// backwards, so the server stops before the network goes, and the folder is removed last.
class DownloadTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingPort port;
    Network net{port};
    TestServer server;
};

// One download and what it should leave behind; content is compared only when fileExists is set.
struct DownloadCase {
    const char* what;
    std::string route; // empty: a port where nothing listens
    bool fileExists;
    bool succeeded;
    std::string content;
};

// An empty 200 answer must still leave a file, of zero bytes, while a 404 with a body must leave
// none. The file's existence therefore follows the outcome of the request, not the number of bytes
// received.
TEST_F(DownloadTest, KeepsWhatArrivedAndNoFileForNothing) {
    server.Get("/page", TestServer::Text("<a href=/x>x</a>"));
    server.Get("/empty", TestServer::Text("", 200));
    server.Get("/missing", TestServer::Text("not here", 404));
    server.Get("/moved", TestServer::RedirectTo("/page"));
    const DownloadCase cases[] = {
        {"a page", "/page", true, true, "<a href=/x>x</a>"},
        {"an empty answer is still a page", "/empty", true, true, ""},
        {"a redirect keeps only the final body", "/moved", true, true, "<a href=/x>x</a>"},
        {"an error status receives nothing", "/missing", false, false, ""},
        {"a refused connection receives nothing", "", false, false, ""},
    };
    const std::string address = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("123.html");
        // Forgets the calls of the case before, so the status texts checked below belong to this
        // download alone.
        port.ClearCalls();
        const DownloadResult result =
            DownloadToFile(net, port, path, c.route.empty() ? address : server.Url(c.route));
        EXPECT_EQ(result.FileExists, c.fileExists);
        EXPECT_EQ(result.Succeeded, c.succeeded);
        EXPECT_EQ(std::filesystem::exists(path), c.fileExists);
        if (c.fileExists) {
            EXPECT_EQ(ReadFileBytes(path), c.content);
        }
        // Both texts are expected in each case, even when the download failed.
        EXPECT_EQ(port.StatusTexts(), (std::vector<std::string>{"Downloading 123.html to cache",
                                                                "Finished Downloading 123.html"}));
        // The cases share one file name; a file left over would spoil the check that a failed
        // download leaves none.
        std::filesystem::remove(path);
    }
}

// The start kept beside the file: the final answer's first bytes in lower case, however many
// pieces they came in; the file gets the body as it was.
TEST_F(DownloadTest, TheBodysStartIsKeptInLowerCase) {
    const std::string body = "<HTML>" + std::string(100000, 'X') + "<P>Tail</P>";
    server.Get("/page", TestServer::Text(body));
    server.Get("/moved", TestServer::RedirectTo("/page"));
    for (const size_t bytes : {size_t(0), size_t(10), size_t(70000), size_t(200000)}) {
        for (const std::string route : {"/page", "/moved"}) {
            SCOPED_TRACE(route + " " + std::to_string(bytes));
            const std::string path = dir.File("start.html");
            PageDownload download(port, path);
            download.KeepLoweredStart(bytes);
            const HttpResult http = net.Fetch(download.Request(net, server.Url(route)));
            const DownloadResult result = download.Finish(http.Succeeded());
            EXPECT_EQ(result.LoweredStart, AsciiLower(std::string_view(body).substr(0, bytes)));
            EXPECT_EQ(ReadFileBytes(path), body);
        }
    }
}

TEST_F(DownloadTest, AnAbortedDownloadKeepsThePartThatArrived) {
    const std::string first(64 * 1024, 'a');
    server.Get("/slow", server.Delayed(first, 10s, "late"));
    const std::string path = dir.File("part.html");
    port.When(
        [&](const PortCall& c) {
            return c.kind == PortCall::ProcessMessages && std::filesystem::exists(path) &&
                   std::filesystem::file_size(path) > 0;
        },
        [&] { net.AbortAll(); });
    const DownloadResult result = DownloadToFile(net, port, path, server.Url("/slow"));
    EXPECT_TRUE(result.FileExists);
    EXPECT_FALSE(result.Succeeded);
    // The abort may come between two pieces of the first part: the file keeps every byte that
    // arrived, which is some start of it.
    const std::string kept = ReadFileBytes(path);
    EXPECT_FALSE(kept.empty());
    EXPECT_LE(kept.size(), first.size());
    EXPECT_EQ(kept, first.substr(0, kept.size()));
}

TEST_F(DownloadTest, TheFileIsNamedThroughSafeFileName) {
    server.Get("/page", TestServer::Text("body"));
    const DownloadResult result =
        DownloadToFile(net, port, dir.File("a?b*c.html"), server.Url("/page"));
    // The characters ? and * are dropped from the name on disk, so a?b*c.html is saved as
    // abc.html.
    EXPECT_EQ(ReadFileBytes(dir.File("abc.html")), "body");
    // The test for the file asks for the name as given, which was never created.
    EXPECT_FALSE(result.FileExists);
    EXPECT_TRUE(result.Succeeded);
    EXPECT_EQ(port.StatusTexts().back(), "Finished Downloading a?b*c.html");
}

// The file has to be opened before the network is used: the missing folder raises FileCreateError
// while the server has seen no request.
TEST_F(DownloadTest, AFileThatCannotBeCreatedEndsTheCommandBeforeAnyRequest) {
    server.Get("/page", TestServer::Text("body"));
    const std::string path = dir.File("no-folder/1.html");
    try {
        DownloadToFile(net, port, path, server.Url("/page"));
        // Reached only when nothing was thrown; without it the test would pass with no error at
        // all.
        FAIL() << "expected an error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(port.StatusText(), "Downloading 1.html to cache");
}

// A cap on the size of the files this process writes, with the signal it raises ignored, so a
// write past it fails as on a full disk; lifted again when the object ends.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process. It is ignored before the cap is set, and the
        // destructor lifts the cap before it restores the handler, so no write meets the cap with
        // the signal active.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved_;
        // Only the soft limit is lowered, and never above the hard one. The hard limit stays as it
        // was, so the destructor can raise the soft limit again without privileges.
        capped.rlim_cur = std::min(bytes, saved_.rlim_max);
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    // A copy would restore the limit and the handler a second time, perhaps while another cap is
    // in force.
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

// A file that does not take the whole body is no saved page: the download fails and the
// cut-off file goes, whether the refusal came while the body arrived or only at the close.
TEST_F(DownloadTest, AFileThatCannotTakeTheBodyFailsAndIsRemoved) {
    struct Case {
        const char* what;
        size_t bytes;
        bool fits;
    };
    // Measured against the cap of 1024 bytes set below: 900 fits, while 3000 and 262144 do not.
    const Case cases[] = {
        {"a page within the cap", 900, true},
        {"a small page, refused when the file closes", 3000, false},
        {"a large page, refused while it arrives", 256 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body(c.bytes, 'b');
        // Replaces the route of the case before, so the same path now serves a body of the new
        // size.
        server.Get("/page", TestServer::Text(body));
        const std::string path = dir.File("capped.html");
        port.ClearCalls();
        DownloadResult result;
        {
            // The limit holds for the whole process, so the block keeps it to the download alone;
            // the checks and their output run after it is lifted.
            const FileSizeCap cap(1024);
            result = DownloadToFile(net, port, path, server.Url("/page"));
        }
        // WriteFailed tells a file that refused the body from a request that failed: the server
        // answers 200 in all three cases.
        EXPECT_EQ(result.WriteFailed, !c.fits);
        EXPECT_EQ(result.Succeeded, c.fits);
        EXPECT_EQ(result.FileExists, c.fits);
        EXPECT_EQ(std::filesystem::exists(path), c.fits);
        if (c.fits) {
            EXPECT_EQ(ReadFileBytes(path), body);
        }
        EXPECT_EQ(port.StatusTexts(),
                  (std::vector<std::string>{"Downloading capped.html to cache",
                                            "Finished Downloading capped.html"}));
        // After a refused write there is nothing left to remove, and remove then just returns
        // false.
        std::filesystem::remove(path);
    }
}

} // namespace
} // namespace vestrel::test
