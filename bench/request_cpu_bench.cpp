// CPU per request of Vestrel's network work beside curl's on the same loopback HTTP servers: a
// verify of 500 links (a header request each), and a search of 20 phrases on one engine whose
// result page is a captured page (Bing, 173 KB) with its links turned to 8 loopback hosts, each
// phrase's links its own and one in five redirected (a GET of the page, then a header request per
// link and hop). curl then sends the very requests the servers saw, a new connection each
// (HTTP/1.0), one at a time. Vestrel runs one at a time, and 8 in flight (2 per host). Reports
// the CPU per request of both, and Vestrel's as a multiple of curl's.
#include "common/line_file.h"
#include "common/result_row.h"
#include "quiet_port.h"
#include "session/run_settings.h"
#include "session/session.h"
#include "side_by_side.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

namespace vestrel {
namespace {

constexpr int kLinks = 500;
constexpr int kPhrases = 20;
constexpr int kHosts = 8;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct Setup {
    Setup() {
        // The shipped exclusion list: what every link is tested against in a real run.
        std::filesystem::copy_file(std::string(VESTREL_SOURCE_DIR) + "/data/exclude.lst",
                                   dir.File("exclude.lst"));
        // The captured page, cut at each link's address, which each phrase fills in anew.
        const std::string page =
            ReadAll(std::string(VESTREL_TEST_DATA_DIR) + "/serp/bing_dan-robitzski_2022.html");
        const std::regex href(R"(href="[^"]*")");
        size_t from = 0;
        for (auto it = std::sregex_iterator(page.begin(), page.end(), href);
             it != std::sregex_iterator(); ++it) {
            pieces.push_back(page.substr(from, size_t(it->position()) - from) + "href=\"");
            from = size_t(it->position() + it->length()) - 1;
        }
        pieces.push_back(page.substr(from));
        for (int h = 0; h < kHosts; ++h) {
            hosts.push_back(std::make_unique<test::TestServer>(test::TestServer::Http,
                                                               "127.0.0." + std::to_string(h + 1)));
            test::TestServer& host = *hosts.back();
            host.Otherwise([&host](const httplib::Request& request, httplib::Response& response) {
                if (request.path.ends_with("5")) {
                    response.status = 302;
                    response.set_header("Location", host.Url(request.path + "/moved"));
                } else {
                    response.set_content("<p>page</p>", "text/html");
                }
            });
        }
        test::TestServer& server = *hosts.front();
        server.Get("/serp", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string phrase = request.get_param_value("q");
            std::string body = pieces[0];
            for (size_t i = 1; i < pieces.size(); ++i) {
                body +=
                    hosts[i % kHosts]->Url("/l/" + phrase + "/" + std::to_string(i)) + pieces[i];
            }
            response.set_content(body, "text/html");
        });
        WriteLines(dir.File("Vestrel.lst"), {"Bench," + server.Url("/serp") + "?q=,@"});
        (void)server;
        std::vector<std::string> phrases;
        for (int i = 0; i < kPhrases; ++i) {
            phrases.push_back("p" + std::to_string(i));
        }
        WriteLines(dir.File("phrases.txt"), phrases);
    }

    void InFlight(int c) {
        RunSettings settings;
        settings.ParallelRequests = c;
        settings.PerHost = std::min(c, 2);
        settings.EnginePause = std::chrono::milliseconds(0);
        session.Apply(settings);
    }

    void ClearRequests() {
        for (const auto& host : hosts) {
            host->ClearRequests();
        }
    }

    // curl's lists of the requests the server saw since the last clear, GETs and HEADs apart.
    std::string CurlCommands() {
        std::ofstream gets(dir.File("get.cfg"));
        std::ofstream heads(dir.File("head.cfg"));
        int getCount = 0;
        int headCount = 0;
        for (const auto& host : hosts) {
            for (const test::SeenRequest& seen : host->Requests()) {
                std::ofstream& list = seen.method == "HEAD" ? heads : gets;
                (seen.method == "HEAD" ? headCount : getCount) += 1;
                list << "url = \"" << host->BaseUrl() << seen.target
                     << "\"\noutput = \"/dev/null\"\n";
            }
        }
        requests = getCount + headCount;
        std::string command;
        if (getCount > 0) {
            command += "curl -s --http1.0 --config '" + dir.File("get.cfg") + "' >/dev/null 2>&1";
        }
        if (headCount > 0) {
            command += std::string(command.empty() ? "" : " && ") +
                       "curl -s -I --http1.0 --config '" + dir.File("head.cfg") +
                       "' >/dev/null 2>&1";
        }
        return command;
    }

    test::TempDir dir;
    std::vector<std::string> pieces;
    std::vector<std::unique_ptr<test::TestServer>> hosts;
    bench::QuietPort port;
    Session session{port, port, ProgramPaths(dir.File("Vestrel"))};
    int requests = 0;
};

template <typename Work> void BesideCurl(benchmark::State& state, Setup& s, Work work) {
    if (!bench::HasCommand("curl")) {
        state.SkipWithError("curl is not installed");
        return;
    }
    bench::Cost own;
    bench::Cost theirs;
    int requests = 0;
    s.InFlight(int(state.range(0)));
    for (auto _ : state) {
        s.ClearRequests();
        own += bench::MeasureOwn(work);
        const std::string curl = s.CurlCommands();
        requests = s.requests;
        if (!bench::MeasureCommand(curl, theirs)) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.counters["requests"] = requests;
    bench::ReportSideBySide(state, own, theirs, requests);
}

void BM_VerifyBesideCurl(benchmark::State& state) {
    Setup s;
    BesideCurl(state, s, [&s] {
        s.session.Rows().Clear();
        for (int i = 0; i < kLinks; ++i) {
            s.session.Rows().Append(ResultRow{
                "Bench", "phrase", s.hosts[size_t(i % kHosts)]->Url("/v/" + std::to_string(i)),
                kStatusPending});
        }
        s.session.VerifyRows();
    });
}

void BM_SearchBesideCurl(benchmark::State& state) {
    Setup s;
    BesideCurl(state, s, [&s] {
        SearchRequest request;
        request.PhraseFile = s.dir.File("phrases.txt");
        request.MultiMode = true;
        s.session.RunSearch(request);
    });
    state.counters["rows"] = double(s.session.Rows().Count());
}

BENCHMARK(BM_VerifyBesideCurl)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SearchBesideCurl)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vestrel
