// A search of real result pages (Bing's and Yahoo's captured markup, their rules, "Results
// only") killed as a crash would and started again with --resume: the saved search and the
// details beside it are byte for byte those of a run never cut, titles, snippets, ranks and the
// engines that found each result across the cut included.
#include "cli/cli_program.h"
#include "common/line_file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The page with each link's address replaced by `link(k)` for its k-th link, so that no probe
// leaves this machine; the markup the rules read stays as it was captured.
std::string Relinked(const std::string& html, const std::function<std::string(size_t)>& link) {
    std::string page;
    size_t from = 0;
    size_t k = 0;
    for (size_t at = html.find("href=", from); at != std::string::npos;
         at = html.find("href=", from)) {
        size_t start = at + 5;
        size_t end = std::string::npos;
        if (start < html.size() && (html[start] == '"' || html[start] == '\'')) {
            end = html.find(html[start], start + 1);
            ++start;
        } else {
            end = html.find_first_of(" \t\r\n>", start);
        }
        if (end == std::string::npos) {
            break;
        }
        page += html.substr(from, start - from) + link(k++);
        from = end;
    }
    return page + html.substr(from);
}

const std::string kPages = std::string(VESTREL_TEST_DATA_DIR) + "/serp-dev/";

// Bing and Yahoo answer each phrase with their captured page after 60 ms, each result's probe
// after 10 ms; Bing's page is also served as "Bing again", whose every other link is one of
// Bing's, so its rows and Bing's name both engines.
class CliResumeDetailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlaceProgram(cli);
        const std::string bing = ReadBytes(kPages + "bing_eero-pro-mesh-wifi-system_2022.html");
        const std::string yahoo =
            ReadBytes(kPages + "yahoo_bill-callahan-american-football_2021.html");
        ASSERT_FALSE(bing.empty());
        ASSERT_FALSE(yahoo.empty());
        Serve("/bing", bing, [](const std::string& phrase, size_t k) {
            return "/r/" + phrase + "/" + std::to_string(k);
        });
        Serve("/again", bing, [](const std::string& phrase, size_t k) {
            return "/r/" + phrase + (k % 2 == 0 ? "/" : "/again/") + std::to_string(k);
        });
        Serve("/yahoo", yahoo, [](const std::string& phrase, size_t k) {
            return "/r/" + phrase + "/yahoo/" + std::to_string(k);
        });
        server.Otherwise([this](const httplib::Request& request, httplib::Response& response) {
            server.Sleep(10ms);
            // Some results move elsewhere.
            if (request.path.rfind("/r/", 0) == 0 && request.path.back() == '3') {
                response.status = 301;
                response.set_header("Location", "/moved" + request.path);
                return;
            }
            response.set_content("page", "text/plain");
        });
        WriteLines(folder.File("Vestrel.lst"), {"Bing," + server.Url("/bing") + "?q=,@",
                                                "Bing again," + server.Url("/again") + "?q=,@",
                                                "Yahoo," + server.Url("/yahoo") + "?q=,@"});
        WriteLines(folder.File("profiles.lst"),
                   {"Bing,.b_algo <h2> !.b_slidebar ; block .b_algo",
                    "Bing again,.b_algo <h2> !.b_slidebar ; block .b_algo",
                    "Yahoo,.algo <h3> ; block .algo"});
        WriteLines(folder.File("exclude.lst"), {});
        WriteLines(phraseFile, {"owl", "fox", "cat", "elk"});
    }

    void Serve(const std::string& path, const std::string& html,
               std::function<std::string(const std::string&, size_t)> address) {
        server.Get(path, [this, html, address](const httplib::Request& request,
                                               httplib::Response& response) {
            server.Sleep(60ms);
            const std::string phrase = request.get_param_value("q");
            response.set_content(
                Relinked(html, [&](size_t k) { return server.Url(address(phrase, k)); }),
                "text/html");
        });
    }

    std::vector<std::string> SearchArgs(const std::string& output) const {
        return {"--quiet",
                "search",
                "--phrases",
                phraseFile,
                "--results-only",
                "--engine-pause",
                "0",
                "--parallel",
                "4",
                "-o",
                output};
    }

    bool WaitFor(const std::function<bool(const SeenRequest&)>& seen) const {
        return server.WaitForRequest(seen, 20s);
    }

    TempDir folder;
    TestServer server;
    const std::string cli = folder.File("vestrel-cli");
    const std::string phraseFile = folder.File("phrases.txt");
};

TEST_F(CliResumeDetailsTest, AKilledSearchGoesOnToTheDetailsOfARunNeverCut) {
    const std::string whole = folder.File("whole.vsrk");
    const ProcessOutcome run = RunProcess(cli, SearchArgs(whole));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string rows = ReadBytes(whole);
    const std::string details = ReadBytes(whole + ".details");
    ASSERT_FALSE(rows.empty());
    // The rules gave titles and snippets, and some results were found by both of Bing's.
    EXPECT_NE(details.find("eero"), std::string::npos);
    EXPECT_NE(details.find("\tBing again\t"), std::string::npos);

    const std::vector<std::pair<const char*, std::function<bool(const SeenRequest&)>>> moments = {
        // Bing's page of the phrase is finished, its twin's is being asked.
        {"between the engines of a phrase",
         [](const SeenRequest& r) {
             return r.path == "/again" && r.target.find("fox") != std::string::npos;
         }},
        // Some of the twin's rows are in, its page is not finished.
        {"during a probe of the second engine",
         [](const SeenRequest& r) { return r.method == "HEAD" && r.path == "/r/cat/again/25"; }},
        {"during the last engine",
         [](const SeenRequest& r) {
             return r.path == "/yahoo" && r.target.find("elk") != std::string::npos;
         }},
    };
    for (const auto& [name, during] : moments) {
        SCOPED_TRACE(name);
        const std::string output = folder.File("cut.vsrk");
        fs::remove(output);
        fs::remove(output + ".details");
        server.ClearRequests();
        {
            ChildProcess child(cli, SearchArgs(output));
            ASSERT_TRUE(WaitFor(during));
            child.Signal(SIGKILL);
            EXPECT_EQ(child.Wait().exitCode, 128 + SIGKILL);
        }
        ASSERT_TRUE(fs::exists(output + ".journal"));
        std::vector<std::string> args = SearchArgs(output);
        args.push_back("--resume");
        const ProcessOutcome resumed = RunProcess(cli, args);
        EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
        EXPECT_EQ(ReadBytes(output), rows);
        EXPECT_EQ(ReadBytes(output + ".details"), details);
    }
}

} // namespace
} // namespace vestrel::test
