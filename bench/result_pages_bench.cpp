// A search that reads 1, 3 and 10 result pages of each engine: 5 phrases x 3 engines, a pause of
// 300 ms per engine, every result page answered after 50 ms with 10 results of its own and a
// "Next" link to the page after it. Each engine is asked phrases x pages times, one pause apart,
// so the floor is phrases x pages x pause; the ratio to it and the rows per phrase are reported.
// Every page waits the pause after the page before it came, so a page's 50 ms come on top:
// about 1 + 50 / 300 of the floor is the pace kept exactly.
//
// BM_CurlResultPages: curl asking the same page addresses at the same pace, one process per
// engine with --rate one request per pause, the three side by side (it reads no links: the
// addresses are given).
#include "common/line_file.h"
#include "quiet_port.h"
#include "session/session.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace vestrel {
namespace {

using namespace std::chrono_literals;

constexpr int kPhrases = 5;
constexpr int kEngines = 3;
constexpr int kResultsPerPage = 10;
constexpr auto kPause = 300ms;
constexpr auto kPageDelay = 50ms;

double Ms(std::chrono::steady_clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// The serp handler of engine e, as BM_ResultPages serves it.
void ServeEngine(test::TestServer& server, int e) {
    const std::string path = "/serp" + std::to_string(e);
    server.Get(
        path, [&server, path, e](const httplib::Request& request, httplib::Response& response) {
            server.Sleep(kPageDelay);
            const int page = request.has_param("p") ? std::stoi(request.get_param_value("p")) : 1;
            const std::string q = request.get_param_value("q");
            std::string body = "<html><body><ol>\n";
            for (int r = 0; r < kResultsPerPage; ++r) {
                body += "<li><a href=\"/r/" + std::to_string(e) + "/" + q + "/" +
                        std::to_string(page) + "/" + std::to_string(r) + "\">result</a></li>\n";
            }
            body += "</ol><a href=\"" + path + "?q=" + q + "&p=" + std::to_string(page + 1) +
                    "\">Next</a></body></html>\n";
            response.set_content(body, "text/html");
        });
}

void BM_ResultPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    test::TempDir dir;
    test::TestServer server;
    std::vector<std::string> engines;
    for (int e = 0; e < kEngines; ++e) {
        ServeEngine(server, e);
        const std::string path = "/serp" + std::to_string(e);
        engines.push_back("E" + std::to_string(e) + "," + server.Url(path) + "?q=,@");
    }
    server.Otherwise(test::TestServer::Text("result"));
    WriteLines(dir.File("Vestrel.lst"), engines);
    WriteLines(dir.File("exclude.lst"), {"/serp"});
    std::vector<std::string> phrases;
    for (int p = 0; p < kPhrases; ++p) {
        phrases.push_back("phrase" + std::to_string(p));
    }
    bench::QuietPort port;
    Session session(port, port, ProgramPaths(dir.File("Vestrel")));
    RunSettings settings;
    settings.ParallelRequests = 16;
    settings.EnginePause = kPause;
    settings.ResultPages = pages;
    session.Apply(settings);
    std::chrono::steady_clock::duration elapsed{};
    size_t pageRequests = 0;
    for (auto _ : state) {
        server.ClearRequests();
        const auto start = std::chrono::steady_clock::now();
        session.RunSearch(phrases, SearchRequest());
        elapsed += std::chrono::steady_clock::now() - start;
        for (const test::SeenRequest& request : server.Requests()) {
            pageRequests += request.method == "GET" && request.path.starts_with("/serp");
        }
    }
    const double runs = double(std::max<int64_t>(state.iterations(), 1));
    const double ms = Ms(elapsed) / runs;
    const double floorMs = Ms(kPause) * kPhrases * pages;
    state.counters["ms_per_run"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio_to_floor"] = ms / floorMs;
    state.counters["pages_asked"] = double(pageRequests) / runs;
    state.counters["rows_per_phrase"] = double(session.Rows().Count()) / kPhrases;
}
void BM_CurlResultPages(benchmark::State& state) {
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        state.SkipWithError("curl is not installed");
        return;
    }
    const int pages = static_cast<int>(state.range(0));
    test::TempDir dir;
    test::TestServer server;
    std::string command = "(";
    for (int e = 0; e < kEngines; ++e) {
        ServeEngine(server, e);
        std::ofstream config(dir.File("e" + std::to_string(e) + ".cfg"));
        for (int p = 0; p < kPhrases; ++p) {
            for (int page = 1; page <= pages; ++page) {
                config << "url = \"" << server.Url("/serp" + std::to_string(e)) << "?q=phrase" << p
                       << (page > 1 ? "&p=" + std::to_string(page) : "")
                       << "\"\noutput = \"/dev/null\"\n";
            }
        }
        const int perMinute = int(60000 / kPause.count());
        command += "curl -s --rate " + std::to_string(perMinute) + "/m --config '" +
                   dir.File("e" + std::to_string(e) + ".cfg") + "' & ";
    }
    command += "wait)";
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        elapsed += std::chrono::steady_clock::now() - start;
    }
    const double ms = Ms(elapsed) / double(std::max<int64_t>(state.iterations(), 1));
    const double floorMs = Ms(kPause) * kPhrases * pages;
    state.counters["ms_per_run"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio_to_floor"] = ms / floorMs;
    state.counters["pages_asked"] = double(server.Requests().size());
}
BENCHMARK(BM_CurlResultPages)
    ->Arg(1)
    ->Arg(3)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ResultPages)
    ->Arg(1)
    ->Arg(3)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vestrel
