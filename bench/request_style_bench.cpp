// Verify of 500 links on one HTTPS host (Debian's nginx on loopback, HTTP/2 offered) in the
// classic and the browser request style, beside curl checking the same links with a new
// connection each (HTTP/1.0) and with kept connections (HTTP/2).
//
// BM_VerifyStyle/0: classic, a TLS handshake per link; /1: browser, HTTP/2 on kept connections.
// The ratio of the two is what the browser style buys (the target is 0.6 or less).
#include "quiet_port.h"
#include "session/session.h"
#include "support/nginx_server.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace vestrel {
namespace {

constexpr int kLinks = 500;

double Ms(std::chrono::steady_clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

struct Host {
    Host() : server(test::NginxServer::Https) {
        std::ofstream config(dir.File("curl.cfg"));
        for (int k = 0; k < kLinks; ++k) {
            config << "url = \"" << server.Url("/r" + std::to_string(k)) << "\"\n"
                   << "output = \"/dev/null\"\n";
        }
    }
    test::TempDir dir;
    test::NginxServer server;
};

Host& Shared() {
    static Host host;
    return host;
}

void BM_VerifyStyle(benchmark::State& state) {
    Host& host = Shared();
    const bool browser = state.range(0) == 1;
    bench::QuietPort port;
    Session session(port, port, ProgramPaths(host.dir.File("Vestrel")));
    RunSettings settings;
    settings.Style = browser ? RequestStyle::Browser : RequestStyle::Classic;
    settings.CaFile = test::TestServer::CaFile();
    session.Apply(settings); // 8 in flight, 2 per host: the defaults
    std::vector<ResultRow> rows;
    for (int k = 0; k < kLinks; ++k) {
        rows.push_back({"E", "p", host.server.Url("/r" + std::to_string(k)), kStatusPending});
    }
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state) {
        session.Rows().Clear();
        session.Rows().AppendRows(rows);
        const auto start = std::chrono::steady_clock::now();
        session.VerifyRows();
        elapsed += std::chrono::steady_clock::now() - start;
    }
    for (const ResultRow& row : session.Rows().Rows()) {
        if (row.Status != kStatusPassed) {
            state.SkipWithError("a link did not pass");
            break;
        }
    }
    state.counters["ms_per_run"] = Ms(elapsed) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_VerifyStyle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// curl over the same links: 0 with a new connection each (HTTP/1.0), 1 with HTTP/2 and kept
// connections; 8 in flight either way.
void BM_VerifyCurl(benchmark::State& state) {
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        state.SkipWithError("curl is not installed");
        return;
    }
    Host& host = Shared();
    const bool kept = state.range(0) == 1;
    const std::string command = std::string("curl -s -I --cacert '") + test::TestServer::CaFile() +
                                "' " + (kept ? "--http2 " : "--http1.0 ") +
                                "--parallel --parallel-max 8 --config '" +
                                host.dir.File("curl.cfg") + "' >/dev/null 2>&1";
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
BENCHMARK(BM_VerifyCurl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vestrel
