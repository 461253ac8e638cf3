// Verify of 500 links over HTTPS beside curl (a new connection for each, HTTP/1.0) on the same
// loopback TLS server, whose certificate a test CA signs. Both trust one bundle: the system's CAs
// with the test CA added, so that reading the bundle costs what it costs on a real machine.
// Reports the time and the CPU per request of each, and Vestrel's as a multiple of curl's.
#include "common/result_row.h"
#include "quiet_port.h"
#include "session/run_settings.h"
#include "session/session.h"
#include "side_by_side.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <benchmark/benchmark.h>
#include <fstream>

namespace vestrel {
namespace {

constexpr int kLinks = 500;
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

struct Setup {
    Setup() : server(test::TestServer::Https) {
        std::ofstream(dir.File("exclude.lst"), std::ios::binary) << "excluded.example\r\n";
        server.Otherwise(test::TestServer::Text("<p>page</p>"));
        {
            std::ofstream bundleFile(bundle, std::ios::binary);
            bundleFile << std::ifstream(kSystemBundle, std::ios::binary).rdbuf()
                       << std::ifstream(test::TestServer::CaFile(), std::ios::binary).rdbuf();
        }
        std::ofstream urls(dir.File("curl.cfg"));
        for (int i = 0; i < kLinks; ++i) {
            urls << "url = \"" << server.Url("/l" + std::to_string(i)) << "\"\n"
                 << "output = \"/dev/null\"\n";
        }
        RunSettings settings;
        settings.ParallelRequests = 1;
        settings.PerHost = 1;
        settings.CaFile = bundle;
        session.Apply(settings);
    }

    void FillRows() {
        session.Rows().Clear();
        for (int i = 0; i < kLinks; ++i) {
            session.Rows().Append(
                ResultRow{"Bench", "phrase", server.Url("/l" + std::to_string(i)), kStatusPending});
        }
    }

    test::TempDir dir;
    std::string bundle = dir.File("bundle.pem");
    test::TestServer server;
    bench::QuietPort port;
    Session session{port, port, ProgramPaths(dir.File("Vestrel"))};
};

// One at a time, as curl goes through its list.
void BM_HttpsVerifyBesideCurl(benchmark::State& state) {
    if (!bench::HasCommand("curl")) {
        state.SkipWithError("curl is not installed");
        return;
    }
    Setup s;
    const std::string curl = "curl -s -I --http1.0 --cacert '" + s.bundle + "' --config '" +
                             s.dir.File("curl.cfg") + "' >/dev/null 2>&1";
    bench::Cost own;
    bench::Cost theirs;
    for (auto _ : state) {
        s.FillRows();
        own += bench::MeasureOwn([&] { s.session.VerifyRows(); });
        if (!bench::MeasureCommand(curl, theirs)) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    if (s.session.Rows().At(kLinks - 1).Status != kStatusPassed) {
        state.SkipWithError("the last row did not pass");
        return;
    }
    bench::ReportSideBySide(state, own, theirs, kLinks);
}

BENCHMARK(BM_HttpsVerifyBesideCurl)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vestrel
