// A search at a polite pace, side by side with what one engine after another costs, and the
// whole search of several engines whose links crowd on few hosts, at 1 and 16 in flight with the
// default per-host limit; curl fetching the same addresses is the reference.
//
// BM_PacedSearch: 20 phrases x 5 engines, pause 1 s, every page answered after 50 ms. The floor
// is phrases x pause; asked one engine after another at that pause it would be phrases x
// engines x pause. Both ratios are reported.
//
// BM_WholeSearch: 5 engines, each on a host of its own (127.0.0.2 to 127.0.0.6), each page
// listing 100 links to its own host, each answered after 20 ms; "Per host" stays at its
// default of 2. Requests are counted: a page each, a probe per link, nothing twice.
//
// BM_PipelinedSearch: several phrases over 5 engines on hosts of their own, each result page
// answered after 150 ms and listing 20 links of the phrase's own, each probe answered after
// 30 ms; at 1 in flight, and at 16 with "Per host" 4 with 0 (each phrase's probes end before
// the next phrase's pages are asked) and 2 phrases asked ahead. curl asks the same pages and
// links, one at a time or 16 in flight.
#include "common/line_file.h"
#include "quiet_port.h"
#include "session/session.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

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
constexpr int kEngines = 5;
constexpr auto kPause = 1s;
constexpr int kLinksPerPage = 100;
constexpr auto kLinkDelay = 20ms;

std::string Page(const std::vector<std::string>& links) {
    std::string page = "<html><body>\n";
    for (const std::string& link : links) {
        page += "<a href=\"" + link + "\">r</a>\n";
    }
    return page + "</body></html>\n";
}

double Ms(std::chrono::steady_clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

void BM_PacedSearch(benchmark::State& state) {
    const int parallel = static_cast<int>(state.range(0));
    test::TempDir dir;
    test::TestServer server;
    std::vector<std::string> engines;
    for (int e = 0; e < kEngines; ++e) {
        const std::string path = "/serp" + std::to_string(e);
        server.Get(path, server.SlowBody(50ms, Page({server.Url("/r" + std::to_string(e))})));
        server.Get("/r" + std::to_string(e), test::TestServer::Text("r"));
        engines.push_back("E" + std::to_string(e) + "," + server.Url(path) + "?q=,@");
    }
    WriteLines(dir.File("Vestrel.lst"), engines);
    WriteLines(dir.File("exclude.lst"), {});
    std::vector<std::string> phrases;
    for (int p = 0; p < kPhrases; ++p) {
        phrases.push_back("phrase " + std::to_string(p));
    }
    bench::QuietPort port;
    Session session(port, port, ProgramPaths(dir.File("Vestrel")));
    RunSettings settings;
    settings.ParallelRequests = parallel;
    settings.EnginePause = kPause;
    session.Apply(settings);
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        session.RunSearch(phrases, SearchRequest());
        elapsed += std::chrono::steady_clock::now() - start;
    }
    const double ms = Ms(elapsed) / double(std::max<int64_t>(state.iterations(), 1));
    const double floorMs = Ms(kPause) * kPhrases;
    state.counters["ms_per_run"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio_to_floor"] = ms / floorMs;
    state.counters["one_engine_after_another_ms"] = floorMs * kEngines;
    state.counters["speedup_vs_one_after_another"] = floorMs * kEngines / ms;
    state.counters["rows"] = double(session.Rows().Count());
}
BENCHMARK(BM_PacedSearch)
    ->Arg(1)
    ->Arg(16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The engines' servers and a program folder listing them.
struct Crowd {
    Crowd() {
        std::vector<std::string> engines;
        for (int e = 0; e < kEngines; ++e) {
            auto server = std::make_unique<test::TestServer>(test::TestServer::Http,
                                                             "127.0.0." + std::to_string(e + 2));
            std::vector<std::string> links;
            for (int i = 0; i < kLinksPerPage; ++i) {
                const std::string path = "/l" + std::to_string(i);
                server->Get(path, server->SlowBody(kLinkDelay, "link"));
                links.push_back(server->Url(path));
                curl << "url = \"" << server->Url(path) << "\"\noutput = \"/dev/null\"\n";
            }
            server->Get("/serp", test::TestServer::Text(Page(links)));
            engines.push_back("E" + std::to_string(e) + "," + server->Url("/serp") + "?q=,@");
            servers.push_back(std::move(server));
        }
        WriteLines(dir.File("Vestrel.lst"), engines);
        WriteLines(dir.File("exclude.lst"), {});
        std::ofstream(dir.File("curl.cfg")) << curl.str();
    }

    size_t Requests() const {
        size_t count = 0;
        for (const auto& server : servers) {
            count += server->Requests().size();
        }
        return count;
    }
    void ClearRequests() {
        for (const auto& server : servers) {
            server->ClearRequests();
        }
    }

    test::TempDir dir;
    std::vector<std::unique_ptr<test::TestServer>> servers;
    std::ostringstream curl;
};

Crowd& SharedCrowd() {
    static Crowd crowd;
    return crowd;
}

void BM_WholeSearch(benchmark::State& state) {
    Crowd& crowd = SharedCrowd();
    bench::QuietPort port;
    Session session(port, port, ProgramPaths(crowd.dir.File("Vestrel")));
    RunSettings settings;
    settings.ParallelRequests = static_cast<int>(state.range(0));
    session.Apply(settings); // "Per host" at its default
    std::chrono::steady_clock::duration elapsed{};
    size_t requests = 0;
    for (auto _ : state) {
        crowd.ClearRequests();
        const auto start = std::chrono::steady_clock::now();
        session.RunSearch({"crowd"}, SearchRequest());
        elapsed += std::chrono::steady_clock::now() - start;
        requests = crowd.Requests();
    }
    if (session.Rows().Count() != size_t(kEngines * kLinksPerPage)) {
        state.SkipWithError("the search did not list every link");
    }
    const double ms = Ms(elapsed) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["ms_per_run"] = ms;
    state.counters["requests"] = double(requests);
    state.counters["minimum_requests"] = double(kEngines + kEngines * kLinksPerPage);
}
BENCHMARK(BM_WholeSearch)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same links by curl, one at a time or 16 in flight (it has no per-host limit).
void BM_WholeSearchCurl(benchmark::State& state) {
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        state.SkipWithError("curl is not installed");
        return;
    }
    const int c = static_cast<int>(state.range(0));
    std::string command =
        "curl -s -I --http1.0 --config '" + SharedCrowd().dir.File("curl.cfg") + "'";
    if (c > 1) {
        command += " --parallel --parallel-max " + std::to_string(c);
    }
    command += " >/dev/null 2>&1";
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
BENCHMARK(BM_WholeSearchCurl)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kPipelinedPhrases = 4;
constexpr int kPipelinedLinks = 20;
constexpr auto kPipelinedPage = 150ms;
constexpr auto kPipelinedProbe = 30ms;

struct SlowCrowd {
    SlowCrowd() {
        std::vector<std::string> engines;
        for (int e = 0; e < kEngines; ++e) {
            auto server = std::make_unique<test::TestServer>(test::TestServer::Http,
                                                             "127.0.0." + std::to_string(e + 12));
            test::TestServer& at = *server;
            server->Get("/serp",
                        [&at](const httplib::Request& request, httplib::Response& response) {
                            at.Sleep(kPipelinedPage);
                            const std::string phrase = request.get_param_value("q");
                            std::vector<std::string> links;
                            for (int i = 0; i < kPipelinedLinks; ++i) {
                                links.push_back(at.Url("/l/" + phrase + "/" + std::to_string(i)));
                            }
                            response.set_content(Page(links), "text/html");
                        });
            server->Otherwise([&at](const httplib::Request&, httplib::Response& response) {
                at.Sleep(kPipelinedProbe);
                response.set_content("link", "text/plain");
            });
            for (int p = 0; p < kPipelinedPhrases; ++p) {
                const std::string phrase = "p" + std::to_string(p);
                pages << "url = \"" << server->Url("/serp?q=" + phrase) << "\"\n"
                      << "output = \"/dev/null\"\n";
                for (int i = 0; i < kPipelinedLinks; ++i) {
                    links << "url = \"" << server->Url("/l/" + phrase + "/" + std::to_string(i))
                          << "\"\noutput = \"/dev/null\"\n";
                }
            }
            engines.push_back("E" + std::to_string(e) + "," + server->Url("/serp") + "?q=,@");
            servers.push_back(std::move(server));
        }
        WriteLines(dir.File("Vestrel.lst"), engines);
        WriteLines(dir.File("exclude.lst"), {});
        std::ofstream(dir.File("pages.cfg")) << pages.str();
        std::ofstream(dir.File("links.cfg")) << links.str();
        for (int p = 0; p < kPipelinedPhrases; ++p) {
            phrases.push_back("p" + std::to_string(p));
        }
    }

    test::TempDir dir;
    std::vector<std::unique_ptr<test::TestServer>> servers;
    std::ostringstream pages;
    std::ostringstream links;
    std::vector<std::string> phrases;
};

SlowCrowd& SharedSlowCrowd() {
    static SlowCrowd crowd;
    return crowd;
}

// Args: requests in flight, "Per host", phrases asked ahead.
void BM_PipelinedSearch(benchmark::State& state) {
    SlowCrowd& crowd = SharedSlowCrowd();
    bench::QuietPort port;
    Session session(port, port, ProgramPaths(crowd.dir.File("Vestrel")));
    RunSettings settings;
    settings.ParallelRequests = static_cast<int>(state.range(0));
    settings.PerHost = static_cast<int>(state.range(1));
    settings.PhrasesAhead = static_cast<int>(state.range(2));
    settings.EnginePause = 0ms;
    session.Apply(settings);
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        session.RunSearch(crowd.phrases, SearchRequest());
        elapsed += std::chrono::steady_clock::now() - start;
    }
    if (session.Rows().Count() != size_t(kPipelinedPhrases * kEngines * kPipelinedLinks)) {
        state.SkipWithError("the search did not list every link");
    }
    state.counters["ms_per_run"] = Ms(elapsed) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_PipelinedSearch)
    ->Args({1, 1, 0})
    ->Args({16, 4, 0})
    ->Args({16, 4, 2})
    ->Args({16, 16, 0})
    ->Args({16, 16, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same pages (with GET) and links (with HEAD) by curl, one at a time or 16 in flight: the
// pages first, then the links, as curl cannot know the links before the pages.
void BM_PipelinedSearchCurl(benchmark::State& state) {
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        state.SkipWithError("curl is not installed");
        return;
    }
    const int c = static_cast<int>(state.range(0));
    const std::string parallel =
        c > 1 ? " --parallel --parallel-max " + std::to_string(c) : std::string();
    const SlowCrowd& crowd = SharedSlowCrowd();
    const std::string command = "curl -s --http1.0 --config '" + crowd.dir.File("pages.cfg") + "'" +
                                parallel + " >/dev/null 2>&1 && curl -s -I --http1.0 " +
                                "--config '" + crowd.dir.File("links.cfg") + "'" + parallel +
                                " >/dev/null 2>&1";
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
BENCHMARK(BM_PipelinedSearchCurl)
    ->Arg(1)
    ->Arg(16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vestrel
