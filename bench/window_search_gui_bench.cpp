// A whole search of 6 engines x 5 phrases (40 links a page: the engine's own navigation, results,
// results other engines list too, click trackers, a few bare tags) on a loopback server that
// answers at once or after 10 ms (a near network), run through the core alone and through the
// real window (offscreen), one at a time and 8 in flight. It reports the window's time against the
// core's, and the requests the server saw against the fewest that list the same rows: every page
// once, every distinct link once, and the hops its redirects make.
#include "common/line_file.h"
#include "gui/window/file_name_edit.h"
#include "gui/window/window_fixture.h"
#include "quiet_port.h"
#include "session/session.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardPaths>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vestrel;

constexpr int kEngines = 6;
constexpr int kPhrases = 5;

// The pages, and what the fewest requests for them are.
struct SearchFixture {
    SearchFixture() {
        for (int e = 0; e < kEngines; ++e) {
            server.Get("/serp" + std::to_string(e),
                       [this, e](const httplib::Request& request, httplib::Response& response) {
                           response.set_content(Page(e, request.get_param_value("q")), "text/html");
                       });
            engines.push_back("E" + std::to_string(e) + "," +
                              server.Url("/serp" + std::to_string(e)) + "?q=,@");
        }
        for (int p = 0; p < kPhrases; ++p) {
            phrases.push_back("phrase" + std::to_string(p));
        }
        // Every request ends in a page: redirects lead to "/to/...", the rest is answered.
        server.Get("/go", [this](const httplib::Request& request, httplib::Response& response) {
            Wait();
            response.status = 302;
            response.set_header("Location", "/to" + request.get_param_value("t"));
        });
        server.Otherwise([this](const httplib::Request&, httplib::Response& response) {
            Wait();
            response.set_content("page", "text/plain");
        });
        for (int p = 0; p < kPhrases; ++p) {
            for (int e = 0; e < kEngines; ++e) {
                Page(e, phrases[size_t(p)]); // fills the minimum
            }
        }
    }

    // 40 links: 10 of the engine's own, 20 results (every 4th behind a redirect), 5 that every
    // engine lists for the phrase, 5 trackers leading to those; 3 bare tags among them.
    std::string Page(int e, const std::string& phrase) {
        const std::string en = std::to_string(e);
        std::string page = "<html><body>\n";
        const auto link = [&](const std::string& path, const std::string& redirectTo = {}) {
            const std::string href =
                redirectTo.empty() ? server.Url(path) : server.Url("/go?t=" + redirectTo);
            page += "<a href=\"" + href + "\">x</a>\n";
            if (distinct.insert(href).second) {
                minimum += redirectTo.empty() ? 1 : 2;
            }
        };
        for (int k = 0; k < 10; ++k) {
            link("/nav/" + en + "/" + std::to_string(k));
        }
        for (int k = 0; k < 20; ++k) {
            const std::string result = "/r/" + phrase + "/" + en + "/" + std::to_string(k);
            if (k % 4 == 0) {
                link({}, result);
            } else {
                link(result);
            }
            if (k % 7 == 6) {
                page += "<a>again</a>\n";
            }
        }
        for (int k = 0; k < 5; ++k) {
            link("/to/s/" + phrase + "/" + std::to_string(k));
        }
        for (int k = 0; k < 5; ++k) {
            link({}, "/s/" + phrase + "/" + std::to_string(k) + "&via=" + en);
        }
        if (pagesSeen.insert(en + phrase).second) {
            ++minimum;
        }
        return page + "</body></html>\n";
    }

    void Wait() {
        if (delayMs > 0) {
            server.Sleep(std::chrono::milliseconds(delayMs));
        }
    }

    vestrel::test::TestServer server;
    std::atomic<int> delayMs{0};
    std::vector<std::string> engines;
    std::vector<std::string> phrases;
    std::set<std::string> distinct;
    std::set<std::string> pagesSeen;
    size_t minimum = 0;
};

SearchFixture& Fixture() {
    static SearchFixture fixture;
    return fixture;
}

void Report(benchmark::State& state, std::chrono::steady_clock::duration elapsed, size_t rows,
            size_t requests) {
    const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["ms_per_search"] =
        std::chrono::duration<double, std::milli>(elapsed).count() / runs;
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["requests"] = static_cast<double>(requests) / runs;
    state.counters["fewest_requests"] = static_cast<double>(Fixture().minimum);
    state.counters["requests_over_fewest"] =
        static_cast<double>(requests) / runs / static_cast<double>(Fixture().minimum);
}

void BM_CoreSearch(benchmark::State& state) {
    SearchFixture& f = Fixture();
    vestrel::test::TempDir dir;
    WriteLines(dir.File("Vestrel.lst"), f.engines);
    WriteLines(dir.File("exclude.lst"), {});
    WriteLines(dir.File("phrases.txt"), f.phrases);
    bench::QuietPort port;
    Session session(port, port, ProgramPaths(dir.File("Vestrel")));
    const int c = static_cast<int>(state.range(0));
    session.Net().Limits = TransferLimits{c, std::min(c, 2)};
    f.delayMs = static_cast<int>(state.range(1));
    std::chrono::steady_clock::duration elapsed{};
    f.server.ClearRequests();
    for (auto _ : state) {
        SearchRequest request;
        request.MultiMode = true;
        request.PhraseFile = dir.File("phrases.txt");
        const auto start = std::chrono::steady_clock::now();
        session.RunSearch(request);
        elapsed += std::chrono::steady_clock::now() - start;
    }
    Report(state, elapsed, session.Rows().Count(), f.server.Requests().size());
    if (std::getenv("VESTREL_BENCH_LIST")) {
        std::map<std::string, int> seen;
        for (const auto& r : f.server.Requests()) {
            ++seen[r.method + " " + r.target.substr(0, 4)];
        }
        for (const auto& [k, n] : seen) {
            std::fprintf(stderr, "%s %d\n", k.c_str(), n);
        }
    }
}

void BM_WindowSearch(benchmark::State& state) {
    SearchFixture& f = Fixture();
    vestrel::test::ProgramFolder folder;
    folder.WriteEngines(f.engines);
    folder.WriteExclusions({});
    vestrel::test::WindowUnderTest w(folder);
    w.Start();
    w.window->resize(1000, 700);
    w.window->show();
    const std::string phrases = folder.WriteFile("phrases.txt", f.phrases);
    const int c = static_cast<int>(state.range(0));
    f.delayMs = static_cast<int>(state.range(1));
    w.Find<QSpinBox>("seParallel")->setValue(c);
    w.Find<QSpinBox>("sePerHost")->setValue(std::min(c, 2));
    std::chrono::steady_clock::duration elapsed{};
    f.server.ClearRequests();
    for (auto _ : state) {
        w.Find<QCheckBox>("chkMulti")->setChecked(true);
        w.Find<FileNameEdit>("feFilename")->setText(QString::fromStdString(phrases));
        const auto start = std::chrono::steady_clock::now();
        w.Find<QAbstractButton>("btnGo")->click();
        elapsed += std::chrono::steady_clock::now() - start;
    }
    Report(state, elapsed, w.window->Core().Rows().Count(), f.server.Requests().size());
}

void BM_Pump(benchmark::State& state) {
    vestrel::test::ProgramFolder folder;
    folder.WriteEngines(Fixture().engines);
    folder.WriteExclusions({});
    vestrel::test::WindowUnderTest w(folder);
    w.Start();
    w.window->show();
    for (auto _ : state) {
        w.window->ProcessMessages();
    }
}
BENCHMARK(BM_Pump);

BENCHMARK(BM_CoreSearch)
    ->ArgsProduct({{1, 8}, {0, 10}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WindowSearch)
    ->ArgsProduct({{1, 8}, {0, 10}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

// The window needs an application for as long as the benchmarks run, and gone before the
// server and folders of the fixtures are.
int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
