// A paced search through one proxy and through four (real tinyproxy instances on loopback),
// beside curl asking the same pages through one of the proxies without any pace.
//
// BM_PacedSearchThroughProxies: 20 phrases x 3 engines, pause 0.5 s, each page answered after
// 20 ms. The floor is phrases x pause / proxies: each pair of engine and proxy keeps its pause.
// The ratio of the 4-proxy run to the 1-proxy run is what the pool buys (about 0.25).
//
// BM_PagesThroughProxyCurl: the same 60 pages through one proxy by curl, 3 in flight: what
// the network itself costs, without any pause.
#include "common/line_file.h"
#include "quiet_port.h"
#include "session/session.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/tiny_proxy.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vestrel {
namespace {

using namespace std::chrono_literals;

constexpr int kPhrases = 20;
constexpr int kEngines = 3;
constexpr auto kPause = 500ms;

double Ms(std::chrono::steady_clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

struct Engines {
    Engines() {
        std::vector<std::string> lines;
        for (int e = 0; e < kEngines; ++e) {
            const std::string path = "/serp" + std::to_string(e);
            const std::string link = server.Url("/r" + std::to_string(e));
            server.Get(path, server.SlowBody(20ms, "<a href=\"" + link + "\">r</a>"));
            server.Get("/r" + std::to_string(e), test::TestServer::Text("r"));
            lines.push_back("E" + std::to_string(e) + "," + server.Url(path) + "?q=,@");
            for (int p = 0; p < kPhrases; ++p) {
                curl << "url = \"" << server.Url(path) << "?q=phrase+" << p << "\"\n"
                     << "output = \"/dev/null\"\n";
            }
        }
        WriteLines(dir.File("Vestrel.lst"), lines);
        WriteLines(dir.File("exclude.lst"), {});
        std::ofstream(dir.File("curl.cfg")) << curl.str();
        for (int p = 0; p < 4; ++p) {
            proxies.push_back(std::make_unique<test::TinyProxy>());
        }
    }

    test::TempDir dir;
    test::TestServer server;
    std::ostringstream curl;
    std::vector<std::unique_ptr<test::TinyProxy>> proxies;
};

Engines& Shared() {
    static Engines engines;
    return engines;
}

void BM_PacedSearchThroughProxies(benchmark::State& state) {
    Engines& engines = Shared();
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> phrases;
    for (int p = 0; p < kPhrases; ++p) {
        phrases.push_back("phrase " + std::to_string(p));
    }
    bench::QuietPort port;
    Session session(port, port, ProgramPaths(engines.dir.File("Vestrel")));
    RunSettings settings;
    settings.ParallelRequests = 8;
    settings.EnginePause = kPause;
    settings.Proxy.Mode = ProxyMode::List;
    for (int p = 0; p < count; ++p) {
        settings.Proxy.List.push_back(engines.proxies[size_t(p)]->Url());
    }
    session.Apply(settings);
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        session.RunSearch(phrases, SearchRequest());
        elapsed += std::chrono::steady_clock::now() - start;
    }
    if (session.Rows().Count() != size_t(kEngines)) {
        state.SkipWithError("the search did not list every link");
    }
    const double ms = Ms(elapsed) / double(std::max<int64_t>(state.iterations(), 1));
    const double floorMs = Ms(kPause) * kPhrases / count;
    state.counters["ms_per_run"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio_to_floor"] = ms / floorMs;
    state.counters["one_proxy_floor_ms"] = Ms(kPause) * kPhrases;
    state.counters["ratio_to_one_proxy_floor"] = ms / (Ms(kPause) * kPhrases);
}
BENCHMARK(BM_PacedSearchThroughProxies)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PagesThroughProxyCurl(benchmark::State& state) {
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        state.SkipWithError("curl is not installed");
        return;
    }
    Engines& engines = Shared();
    const std::string command = "curl -s --http1.0 -x '" + engines.proxies[0]->Url() +
                                "' --parallel --parallel-max 3 --config '" +
                                engines.dir.File("curl.cfg") + "' >/dev/null 2>&1";
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
        }
        elapsed += std::chrono::steady_clock::now() - start;
    }
    state.counters["ms_per_run"] = Ms(elapsed) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_PagesThroughProxyCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vestrel
