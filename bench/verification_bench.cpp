// Speed of the verification pass: 500 rows against a loopback server that answers each header
// request after a fixed delay. The delay sets a floor (500 x delay per pass); what the pass
// costs on top of it is its own overhead per row.
#include "common/result_row.h"
#include "quiet_port.h"
#include "session/session.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <thread>

namespace vestrel {
namespace {

constexpr int kRows = 500;

struct Bench {
    explicit Bench(std::chrono::microseconds delay) {
        std::ofstream(dir.File("exclude.lst"), std::ios::binary) << "excluded.example\r\n";
        server.Head("/p", [delay](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(delay);
            response.status = 200;
        });
        for (int i = 0; i < kRows; ++i) {
            session.Rows().Append(ResultRow{"Engine", "phrase", server.Url("/p"), "Pending", 0});
        }
    }

    test::TempDir dir;
    test::TestServer server;
    vestrel::bench::QuietPort port;
    Session session{port, port, ProgramPaths(dir.File("Vestrel"))};
};

void Report(benchmark::State& state, std::chrono::microseconds delay,
            std::chrono::steady_clock::duration elapsed) {
    const double rows = static_cast<double>(state.iterations()) * kRows;
    const double usPerRow =
        std::chrono::duration<double, std::micro>(elapsed).count() / std::max(rows, 1.0);
    state.counters["links_per_s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
    state.counters["us_per_row"] = usPerRow;
    state.counters["delay_us"] = static_cast<double>(delay.count());
    state.counters["floor_ms_per_pass"] = static_cast<double>(delay.count()) * kRows / 1000.0;
    state.counters["overhead_us_per_row"] = usPerRow - static_cast<double>(delay.count());
}

// The whole pass: progress, status texts, the row marks and the header request per row.
void BM_VerifyPass(benchmark::State& state) {
    const std::chrono::microseconds delay(state.range(0));
    Bench bench(delay);
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.session.VerifyRows();
        elapsed += std::chrono::steady_clock::now() - start;
    }
    if (bench.session.Rows().At(kRows - 1).Status != kStatusPassed) {
        state.SkipWithError("the last row did not pass");
    }
    Report(state, delay, elapsed);
}

// The same header requests one at a time straight through the network: the round trip without the
// pass.
void BM_BareHead(benchmark::State& state) {
    const std::chrono::microseconds delay(state.range(0));
    Bench bench(delay);
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRows; ++i) {
            Network& net = bench.session.Net();
            net.Fetch(net.Request(HttpMethod::Head, bench.server.Url("/p")));
        }
        elapsed += std::chrono::steady_clock::now() - start;
    }
    Report(state, delay, elapsed);
}

BENCHMARK(BM_VerifyPass)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareHead)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vestrel
