// Network work side by side with the tools users would pick instead: 500 links on a loopback
// server that answers each request after 20 ms, checked by Vestrel's Verify, Get All and a
// search's probes at 1, 16 and 64 in flight, by curl (one at a time, and --parallel) and by
// linkchecker --threads 16, all against the same server in the same run. The floor is
// 500 x 20 ms / C; every benchmark reports its time as a ratio to it.
//
// The outside tools are run as commands; a benchmark whose tool is missing is skipped
// (Debian packages curl and linkchecker).
#include "common/line_file.h"
#include "common/result_row.h"
#include "quiet_port.h"
#include "session/session.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vestrel {
namespace {

using namespace std::chrono_literals;

constexpr int kLinks = 500;
constexpr auto kDelay = 20ms;

// The delayed server and a program folder with one engine whose page lists every link.
struct Setup {
    Setup() {
        std::ofstream(dir.File("exclude.lst"), std::ios::binary) << "excluded.example\r\n";
        std::string page = "<html><body>\n";
        for (int i = 0; i < kLinks; ++i) {
            const std::string path = "/l" + std::to_string(i);
            server.Get(path, server.SlowBody(kDelay, "<p>page " + std::to_string(i) + "</p>"));
            page += "<a href=\"" + server.Url(path) + "\">" + std::to_string(i) + "</a>\n";
        }
        page += "</body></html>\n";
        server.Get("/serp", test::TestServer::Text(page));
        WriteLines(dir.File("Vestrel.lst"), {"Bench," + server.Url("/serp") + "?q=,@"});
        std::ofstream urls(dir.File("curl.cfg"));
        for (int i = 0; i < kLinks; ++i) {
            urls << "url = \"" << server.Url("/l" + std::to_string(i)) << "\"\n"
                 << "output = \"/dev/null\"\n";
        }
    }

    void FillRows() {
        session.Rows().Clear();
        for (int i = 0; i < kLinks; ++i) {
            session.Rows().Append(
                ResultRow{"Bench", "phrase", server.Url("/l" + std::to_string(i)), kStatusPending});
        }
    }

    test::TempDir dir;
    test::TestServer server;
    bench::QuietPort port;
    Session session{port, port, ProgramPaths(dir.File("Vestrel"))};
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

// Time per run in ms, and its ratio to the floor of C requests in flight.
void Report(benchmark::State& state, std::chrono::steady_clock::duration elapsed, int inFlight) {
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count() /
                      static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const double floorMs = std::chrono::duration<double, std::milli>(kDelay).count() * kLinks /
                           static_cast<double>(inFlight);
    state.counters["ms_per_run"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio_to_floor"] = ms / floorMs;
}

template <typename Body> void Timed(benchmark::State& state, int inFlight, Body body) {
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        elapsed += std::chrono::steady_clock::now() - start;
    }
    Report(state, elapsed, inFlight);
}

void BM_Verify(benchmark::State& state) {
    Setup& s = Shared();
    const int c = static_cast<int>(state.range(0));
    s.session.Net().Limits = TransferLimits{c, c};
    Timed(state, c, [&] {
        state.PauseTiming();
        s.FillRows();
        state.ResumeTiming();
        s.session.VerifyRows();
    });
    if (s.session.Rows().At(kLinks - 1).Status != kStatusPassed) {
        state.SkipWithError("the last row did not pass");
    }
}

void BM_GetAll(benchmark::State& state) {
    Setup& s = Shared();
    const int c = static_cast<int>(state.range(0));
    s.session.Net().Limits = TransferLimits{c, c};
    const std::string folder = s.dir.File("pages");
    Timed(state, c, [&] {
        state.PauseTiming();
        s.FillRows();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        state.ResumeTiming();
        s.session.DownloadRows(folder);
    });
    if (s.session.Rows().At(kLinks - 1).Status != kStatusPassed) {
        state.SkipWithError("the last row did not pass");
    }
}

// Go with one engine whose page lists the 500 links: the page, then a probe per link.
void BM_SearchProbes(benchmark::State& state) {
    Setup& s = Shared();
    const int c = static_cast<int>(state.range(0));
    s.session.Net().Limits = TransferLimits{c, c};
    Timed(state, c, [&] {
        SearchRequest request;
        request.Keywords = "bench";
        s.session.RunSearch(request);
    });
    if (s.session.Rows().Count() != size_t(kLinks)) {
        state.SkipWithError("the search did not list every link");
    }
}

bool HasCommand(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

void RunCommand(benchmark::State& state, const std::string& command, int inFlight) {
    Timed(state, inFlight, [&] {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
        }
    });
}

// HEAD of every link, as Verify does; one at a time, or --parallel with C in flight.
void BM_CurlHead(benchmark::State& state) {
    if (!HasCommand("curl")) {
        state.SkipWithError("curl is not installed");
        return;
    }
    const int c = static_cast<int>(state.range(0));
    std::string command = "curl -s -I --http1.0 --config '" + Shared().dir.File("curl.cfg") + "'";
    if (c > 1) {
        command += " --parallel --parallel-max " + std::to_string(c);
    }
    RunCommand(state, command + " >/dev/null 2>&1", c);
}

// linkchecker on the page that lists the links, one level deep: as it comes (it holds itself
// to 10 requests a second per host), and with that limit raised out of the way (range 1).
void BM_LinkChecker(benchmark::State& state) {
    if (!HasCommand("linkchecker")) {
        state.SkipWithError("linkchecker is not installed");
        return;
    }
    const int c = static_cast<int>(state.range(0));
    std::string command = "linkchecker -t " + std::to_string(c) +
                          " --no-status --no-warnings --no-robots -o none -r 1";
    if (state.range(1) != 0) {
        const std::string config = Shared().dir.File("linkcheckerrc");
        std::ofstream(config) << "[checking]\nmaxrequestspersecond=100000\n";
        command += " -f '" + config + "'";
    }
    // linkchecker exits 1 when it found broken links; none are broken here.
    RunCommand(state, command + " '" + Shared().server.Url("/serp") + "' >/dev/null 2>&1", c);
}

BENCHMARK(BM_Verify)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetAll)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchProbes)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlHead)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinkChecker)
    ->Args({16, 0})
    ->Args({16, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vestrel
