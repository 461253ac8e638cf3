// The result pages of vestrel-cli runs in one program folder: each run keeps its pages where
// no other run and no other user can read them, and the pages of a killed run are gone after
// the next run or its resume.
#include "cli/cli_program.h"
#include "common/line_file.h"
#include "common/result_row.h"
#include "documents/saved_search.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Page(const std::vector<std::string>& hrefs) {
    std::string page = "<html><body>";
    for (const std::string& href : hrefs) {
        page += "<a href=\"" + href + "\">result</a>";
    }
    return page + "</body></html>";
}

class CliCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlaceProgram(cli);
        server.Get("/alpha", TestServer::Text(Page({"/a1", "/a2", "/a3"})));
        server.Get("/beta", TestServer::Text(Page({"/b1", "/b2", "/b3"})));
        // Answers part of the page and then holds the rest while `slow` is set.
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            if (slow) {
                response.set_chunked_content_provider(
                    "text/html", [this](size_t offset, httplib::DataSink& sink) {
                        if (offset == 0) {
                            const std::string first = Page({"/s1"}) + std::string(4096, ' ');
                            sink.write(first.data(), first.size());
                            return true;
                        }
                        server.Sleep(30s);
                        return false;
                    });
                return;
            }
            response.set_content(Page({"/s1", "/s2"}), "text/html");
        });
        // Each page says which it is.
        server.Otherwise([](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.target, "text/plain");
        });
        WriteLines(folder.File("Vestrel.lst"), {"Alpha," + server.Url("/alpha") + "?q=,@",
                                                "Beta," + server.Url("/beta") + "?q=,@",
                                                "Slow," + server.Url("/slow") + "?q=,@"});
        WriteLines(folder.File("exclude.lst"), {});
    }

    ProcessOutcome Run(const std::vector<std::string>& args) const { return RunProcess(cli, args); }

    // Every file below the cache folder.
    std::vector<fs::path> CacheFiles() const {
        std::vector<fs::path> files;
        std::error_code failed;
        for (fs::recursive_directory_iterator it(cache, failed), end; !failed && it != end;
             it.increment(failed)) {
            if (it->is_regular_file()) {
                files.push_back(it->path());
            }
        }
        return files;
    }

    // Waits (20 s at most) until a page of the slow engine is in the cache.
    bool WaitForACachePage() const {
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < giveUp) {
            for (const fs::path& file : CacheFiles()) {
                std::error_code failed;
                if (file.extension() == ".html" && fs::file_size(file, failed) > 0) {
                    return true;
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Starts a search of the slow engine and kills it while its page is half in.
    void KillWhileAPageIsCached(const std::vector<std::string>& args) {
        slow = true;
        ChildProcess child(cli, args);
        ASSERT_TRUE(WaitForACachePage());
        // No one but the user can read what the page holds.
        for (const fs::path& file : CacheFiles()) {
            for (fs::path at = file; at != cache && at.has_parent_path(); at = at.parent_path()) {
                struct stat st {};
                ASSERT_EQ(::stat(at.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 077, 0u) << at;
            }
        }
        child.Signal(SIGKILL);
        child.Wait();
        slow = false;
        ASSERT_FALSE(CacheFiles().empty());
    }

    TempDir folder;
    TestServer server;
    std::atomic<bool> slow{false};
    const std::string cli = folder.File("vestrel-cli");
    const fs::path cache = folder.File("cache");
};

// A killed run's pages are gone once it is resumed, and once any later run starts.
TEST_F(CliCacheTest, AKilledRunsPagesGoWithTheNextRunOrItsResume) {
    const std::string out = folder.File("slow.tsv");
    const std::vector<std::string> args = {"-q", "search", "--engine", "Slow", "cats", "-o", out};
    KillWhileAPageIsCached(args);
    std::vector<std::string> resume = args;
    resume.push_back("--resume");
    const ProcessOutcome resumed = Run(resume);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_TRUE(CacheFiles().empty());

    KillWhileAPageIsCached(args);
    const ProcessOutcome other = Run({"-q", "search", "--engine", "Alpha", "dogs"});
    EXPECT_EQ(other.exitCode, 0) << other.err;
    EXPECT_TRUE(CacheFiles().empty());
    EXPECT_TRUE(fs::is_empty(cache));
}

// Searches of two kinds at once in one program folder: every run lists its own engine's rows
// and nothing of the other's. A page shared by two runs is rare, so the race runs many times.
TEST_F(CliCacheTest, RunsAtOnceListOnlyTheirOwnRows) {
    constexpr int kRounds = 4;
    constexpr int kRunsAtOnce = 16;
    // Each row with its rank on its engine's page, its page, its title and its engine.
    const auto rows = [this](const std::string& engine, const std::string& phrase,
                             const std::string& path) {
        std::string bytes = "engine\tphrase\turl\tstatus\trank\tpage\ttitle\tsnippet\tfound_by\r\n";
        for (int k = 1; k <= 3; ++k) {
            const std::string rank = std::to_string(k);
            bytes += engine + "\t" + phrase + "\t" + server.Url(path + rank) + "\tPending\t" +
                     rank + "\t1\tresult\t\t" + engine + " " + rank + "\r\n";
        }
        return bytes;
    };
    const std::string alpha = rows("Alpha", "red", "/a");
    const std::string beta = rows("Beta", "blue", "/b");
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<ChildProcess>> runs;
        std::vector<std::string> outputs;
        for (int k = 0; k < kRunsAtOnce; ++k) {
            // Outputs of their own, so each run keeps a journal of its own beside its output.
            outputs.push_back(folder.File("out" + std::to_string(k) + ".tsv"));
            std::vector<std::string> args = {"-q", "search", "--engine"};
            args.insert(args.end(), {k % 2 == 0 ? "Alpha" : "Beta", k % 2 == 0 ? "red" : "blue"});
            args.insert(args.end(), {"-o", outputs.back()});
            runs.push_back(std::make_unique<ChildProcess>(cli, args));
        }
        for (int k = 0; k < kRunsAtOnce; ++k) {
            const ProcessOutcome run = runs[k]->Wait();
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(ReadBytes(outputs[k]), k % 2 == 0 ? alpha : beta)
                << "round " << round << ", run " << k;
        }
    }
    EXPECT_TRUE(CacheFiles().empty());
}

// Two Get Alls at once into one folder, every page of the same name: each page gets a file of
// its own, none written over by the other run's.
TEST_F(CliCacheTest, GetAllsAtOnceIntoOneFolderKeepEveryPage) {
    constexpr int kRows = 40;
    const std::string into = folder.File("pages");
    fs::create_directory(into);
    std::set<std::string> expected;
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (const std::string run : {"one", "two"}) {
        SearchDocument document;
        for (int k = 0; k < kRows; ++k) {
            const std::string target = "/" + run + "/" + std::to_string(k) + "/page.html";
            document.Rows.push_back(
                {"Alpha", "red", server.Url(target), kStatusPending, kImagePending});
            expected.insert(target);
        }
        WriteSearchFile(folder.File(run + ".vsrk"), document);
        runs.push_back(std::make_unique<ChildProcess>(
            cli, std::vector<std::string>{"-q", "--parallel", "4", "get-all",
                                          folder.File(run + ".vsrk"), into}));
    }
    for (const std::unique_ptr<ChildProcess>& run : runs) {
        const ProcessOutcome outcome = run->Wait();
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    }
    std::set<std::string> saved;
    for (const fs::directory_entry& entry : fs::directory_iterator(into)) {
        saved.insert(ReadBytes(entry.path().string()));
    }
    EXPECT_EQ(saved, expected);
}

} // namespace
} // namespace vestrel::test
