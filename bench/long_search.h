// The long search two benchmarks time with and without what a run may write beside it (its
// history record, its journal): one loopback engine whose page for a phrase lists `links` links
// of its own, `phrases` phrases ("phrase0", ...), 16 requests at once and 8 a host, no pause.
#pragma once

#include "common/line_file.h"
#include "quiet_port.h"
#include "session/session.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vestrel::bench {

class LongSearch {
public:
    LongSearch(int phrases, int links)
        : session_(port_, port_, ProgramPaths(dir_.File("Vestrel"))) {
        server_.Get("/serp", [links](const httplib::Request& request, httplib::Response& response) {
            const std::string q = request.get_param_value("q");
            std::string body = "<html><body><ol>\n";
            for (int k = 0; k < links; ++k) {
                body += "<li><a href=\"/r/" + q + "/" + std::to_string(k) +
                        "\">a result of some length</a></li>\n";
            }
            response.set_content(body + "</ol></body></html>\n", "text/html");
        });
        server_.Otherwise(test::TestServer::Text("result"));
        WriteLines(dir_.File("Vestrel.lst"), {"E," + server_.Url("/serp") + "?q=,@"});
        WriteLines(dir_.File("exclude.lst"), {});
        for (int p = 0; p < phrases; ++p) {
            phrases_.push_back("phrase" + std::to_string(p));
        }
        RunSettings settings;
        settings.ParallelRequests = 16;
        settings.PerHost = 8;
        settings.EnginePause = std::chrono::milliseconds(0);
        session_.Apply(settings);
    }

    // A file of the benchmark's own folder.
    std::string File(const std::string& name) const { return dir_.File(name); }
    Session& Core() { return session_; }
    void Run(const SearchRequest& request) { session_.RunSearch(phrases_, request); }
    // The rows of the last run, and `bytes` (what it wrote beside them) per row as `name`.
    void CountRows(benchmark::State& state, const std::string& name, std::uintmax_t bytes) {
        const double rows = double(session_.Rows().Count());
        state.counters["rows"] = rows;
        state.counters[name] = rows > 0 ? double(bytes) / rows : 0;
    }

private:
    test::TempDir dir_;
    test::TestServer server_;
    std::vector<std::string> phrases_;
    QuietPort port_;
    Session session_;
};

// Without and with what the run writes beside it, twice each: one run a case, in real time.
inline void WithoutAndWith(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace vestrel::bench
