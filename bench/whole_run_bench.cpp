// The whole search at scale: six loopback engines serve real result pages of the fixtures
// (their links pointed at 16 loopback hosts, one in five redirected), searched phrase after
// phrase to 100,000 rows, and with VESTREL_BENCH_MILLION=1 to 1,000,000. Each run is measured in
// a child process of its own: wall time, CPU, peak memory per row, journal bytes per row, the
// rise of memory while the rows are saved and exported, and the peak of opening the saved
// search again; beside it curl replays the same requests (the pages, then every probe with its
// redirect) at the same number in flight, one connection per request.
#include "child_measure.h"
#include "common/line_file.h"
#include "documents/export_formats.h"
#include "documents/saved_search.h"
#include "quiet_port.h"
#include "search/harvest/harvest.h"
#include "session/session.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace vestrel {
namespace {

namespace fs = std::filesystem;

// One page of each of six engines, as they were captured.
const char* const kPages[] = {
    "360_an-jian-diao-cha-bi-lu_2019",
    "baidu_e-eeeae_2019",
    "brave_advanced-search-query_2022",
    "ecosia_barnes_2021",
    "qwant_allades_2021",
    "yahoo_bill-callahan-american-football_2021",
};
constexpr int kEngines = 6;
constexpr int kLinkHosts = 16;
constexpr int kParallel = 8;
constexpr int kPerHost = 2;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A captured page cut at each HREF value, so that every link can be pointed elsewhere.
struct PageTemplate {
    std::vector<std::string> Pieces; // text, then a link, then text...: links between pieces
    // Each link's own address in path letters, so the rows are as long as the page's links.
    std::vector<std::string> Tails;

    std::string With(const std::function<std::string(size_t)>& link) const {
        std::string page = Pieces.front();
        for (size_t k = 1; k < Pieces.size(); ++k) {
            page += link(k - 1);
            page += Pieces[k];
        }
        return page;
    }
};

PageTemplate Cut(const std::string& html) {
    PageTemplate page;
    std::string lower = html;
    for (char& c : lower) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    size_t from = 0;
    for (size_t at = lower.find("href=", 0); at != std::string::npos;
         at = lower.find("href=", from)) {
        size_t start = at + 5;
        size_t end = start;
        if (start < html.size() && (html[start] == '"' || html[start] == '\'')) {
            const char quote = html[start++];
            end = html.find(quote, start);
        } else {
            end = html.find_first_of(" \t\r\n>", start);
        }
        if (end == std::string::npos) {
            break;
        }
        page.Pieces.push_back(html.substr(from, start - from));
        std::string tail = html.substr(start, std::min<size_t>(end - start, 200));
        for (char& c : tail) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '-') {
                c = '_';
            }
        }
        page.Tails.push_back(std::move(tail));
        from = end;
    }
    page.Pieces.push_back(html.substr(from));
    return page;
}

// The servers of the run and the folder of its program.
struct Loopback {
    Loopback() {
        for (int h = 0; h < kLinkHosts; ++h) {
            hosts.push_back(std::make_unique<test::TestServer>(test::TestServer::Http,
                                                               "127.0.2." + std::to_string(h + 1)));
            test::TestServer& host = *hosts.back();
            host.KeepRequests(false);
            host.Otherwise([](const httplib::Request& request, httplib::Response& response) {
                // One link in five moves elsewhere on the same host.
                if (request.path.rfind("/r/", 0) == 0 && request.path.back() % 5 == 0) {
                    response.status = 302;
                    response.set_header("Location", "/m" + request.path);
                    return;
                }
                response.set_content("<html><body>a result</body></html>", "text/html");
            });
        }
        std::vector<std::string> lines;
        for (int e = 0; e < kEngines; ++e) {
            templates.push_back(Cut(
                ReadFile(std::string(VESTREL_TEST_DATA_DIR) + "/serp-dev/" + kPages[e] + ".html")));
            engines.push_back(std::make_unique<test::TestServer>(
                test::TestServer::Http, "127.0.1." + std::to_string(e + 1)));
            test::TestServer& engine = *engines.back();
            engine.KeepRequests(false);
            engine.Get(
                "/search", [this, e](const httplib::Request& request, httplib::Response& response) {
                    response.set_content(PageFor(e, request.get_param_value("q")), "text/html");
                });
            lines.push_back("E" + std::to_string(e) + "," + engine.Url("/search") + "?q=,@");
        }
        WriteLines(dir.File("Vestrel.lst"), lines);
        WriteLines(dir.File("exclude.lst"), {});
        fs::create_directories(dir.File("cache"));
    }

    std::string LinkFor(int engine, const std::string& phrase, size_t k) const {
        const test::TestServer& host = *hosts[(size_t(engine) * 7 + k) % kLinkHosts];
        return host.Url("/r/" + phrase + "/" + std::to_string(engine) + "/" +
                        templates[size_t(engine)].Tails[k] + "/" + std::to_string(k));
    }
    std::string PageFor(int engine, const std::string& phrase) const {
        return templates[size_t(engine)].With([&](size_t k) { return LinkFor(engine, phrase, k); });
    }
    std::string QueryFor(int engine, const std::string& phrase) const {
        return engines[size_t(engine)]->Url("/search?q=" + phrase);
    }

    // The rows one phrase brings: every link of the six pages is its own.
    size_t RowsPerPhrase() const {
        std::set<std::string> addresses;
        for (int e = 0; e < kEngines; ++e) {
            const LinkList links = HarvestPage(PageFor(e, "p"), engines[size_t(e)]->BaseUrl());
            for (size_t k = 0; k < links.size(); ++k) {
                addresses.insert(std::string(links[k]));
            }
        }
        return addresses.size();
    }

    test::TempDir dir;
    std::vector<std::unique_ptr<test::TestServer>> engines;
    std::vector<std::unique_ptr<test::TestServer>> hosts;
    std::vector<PageTemplate> templates;
};

Loopback& Servers() {
    static Loopback servers;
    return servers;
}

double CpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::vector<std::string> Phrases(size_t count) {
    std::vector<std::string> phrases;
    for (size_t p = 0; p < count; ++p) {
        phrases.push_back("phrase" + std::to_string(p));
    }
    return phrases;
}

// Figures the child hands back, as "name value" pairs.
std::map<std::string, double> Figures(const std::string& note) {
    std::map<std::string, double> figures;
    std::istringstream in(note);
    std::string name;
    double value = 0;
    while (in >> name >> value) {
        figures[name] = value;
    }
    return figures;
}

// The peak of resident memory since the last reset, in MB.
double PeakMb() {
    return bench::StatusMegabytes("VmHWM");
}

void BM_WholeRun(benchmark::State& state) {
    const size_t targetRows = size_t(state.range(0));
    if (targetRows > 100000 && std::getenv("VESTREL_BENCH_MILLION") == nullptr) {
        state.SkipWithError("set VESTREL_BENCH_MILLION=1 to run the 1,000,000-row search");
        return;
    }
    Loopback& servers = Servers();
    const size_t perPhrase = servers.RowsPerPhrase();
    const std::vector<std::string> phrases = Phrases((targetRows + perPhrase - 1) / perPhrase);
    const std::string saved = servers.dir.File("run.vsrk");
    const std::string exported = servers.dir.File("run.csv");
    const std::string journal = servers.dir.File("run.journal");
    for (auto _ : state) {
        bench::ChildMeasure run;
        std::string failure;
        std::unique_ptr<bench::QuietPort> port;
        std::unique_ptr<Session> session;
        const auto prepare = [&] {
            port = std::make_unique<bench::QuietPort>();
            session =
                std::make_unique<Session>(*port, *port, ProgramPaths(servers.dir.File("Vestrel")));
            RunSettings settings;
            settings.ParallelRequests = kParallel;
            settings.PerHost = kPerHost;
            settings.EnginePause = std::chrono::milliseconds(0);
            session->Apply(settings);
        };
        const auto work = [&] {
            const double cpu = CpuSeconds(RUSAGE_SELF);
            SearchRequest request;
            request.Journal = {journal, false};
            session->RunSearch(phrases, request);
            const double rows = double(session->Rows().Count());
            const double searchCpu = CpuSeconds(RUSAGE_SELF) - cpu;
            const double peak = PeakMb();
            const double journalBytes = double(fs::file_size(journal));
            session->SetJournalAside();
            std::ostringstream note;
            note << "rows " << rows << " cpu " << searchCpu << " peak " << peak << " journal "
                 << journalBytes;
            const auto rise = [&](const char* name, const std::function<void()>& step) {
                bench::ResetPeak();
                const double before = bench::StatusMegabytes("VmRSS");
                const auto start = std::chrono::steady_clock::now();
                step();
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                note << " " << name << "_rise " << PeakMb() - before << " " << name << "_s "
                     << took.count();
            };
            rise("save", [&] {
                SearchDocument header;
                header.Keywords = "bench";
                WriteSearchFile(saved, header, session->Rows().Rows());
            });
            rise("export", [&] {
                ExportRows(exported, *FormatForSuffix("csv"), "bench", session->Rows().Rows(),
                           *port);
            });
            return note.str();
        };
        if (!bench::MeasureInChild(prepare, work, run, failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
        const std::map<std::string, double> figures = Figures(run.note);
        const double rows = figures.at("rows");

        // Opening the saved search again, in a child of its own.
        bench::ChildMeasure open;
        if (!bench::MeasureInChild([] {},
                                   [&] {
                                       const SearchFileReading reading = ReadSearchFile(saved);
                                       return std::string(reading.Failed() ? "failed" : "rows ") +
                                              std::to_string(reading.Document.Rows.size());
                                   },
                                   open, failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }

        // curl with the same requests: the pages, then every link with its redirect.
        const std::string pagesConfig = servers.dir.File("pages.cfg");
        const std::string linksConfig = servers.dir.File("links.cfg");
        {
            std::ofstream pages(pagesConfig);
            std::ofstream links(linksConfig);
            for (const std::string& phrase : phrases) {
                for (int e = 0; e < kEngines; ++e) {
                    pages << "url = \"" << servers.QueryFor(e, phrase)
                          << "\"\noutput = \"/dev/null\"\n";
                    const size_t count = servers.templates[size_t(e)].Pieces.size() - 1;
                    for (size_t k = 0; k < count; ++k) {
                        links << "url = \"" << servers.LinkFor(e, phrase, k)
                              << "\"\noutput = \"/dev/null\"\n";
                    }
                }
            }
        }
        const std::string parallel =
            " --http1.0 -s --parallel --parallel-max " + std::to_string(kParallel) + " ";
        const double curlCpu = CpuSeconds(RUSAGE_CHILDREN);
        const auto curlStart = std::chrono::steady_clock::now();
        const bool curled =
            std::system(("curl" + parallel + "-K '" + pagesConfig + "' >/dev/null 2>&1").c_str()) ==
                0 &&
            std::system(
                ("curl" + parallel + "-I -L -K '" + linksConfig + "' >/dev/null 2>&1").c_str()) ==
                0;
        const std::chrono::duration<double> curlWall = std::chrono::steady_clock::now() - curlStart;
        const double curlCpuSeconds = CpuSeconds(RUSAGE_CHILDREN) - curlCpu;
        fs::remove(pagesConfig);
        fs::remove(linksConfig);

        state.SetIterationTime(run.seconds);
        state.counters["rows"] = rows;
        state.counters["phrases"] = double(phrases.size());
        state.counters["wall_s"] = run.seconds;
        state.counters["cpu_s"] = figures.at("cpu");
        state.counters["peak_MB"] = figures.at("peak");
        state.counters["peak_B_per_row"] = (figures.at("peak") - run.baselineMb) * 1048576 / rows;
        state.counters["journal_B_per_row"] = figures.at("journal") / rows;
        state.counters["save_rise_MB"] = figures.at("save_rise");
        state.counters["export_rise_MB"] = figures.at("export_rise");
        state.counters["saved_MB"] = double(fs::file_size(saved)) / 1048576;
        state.counters["open_s"] = open.seconds;
        state.counters["open_rise_MB"] = open.peakMb - open.baselineMb;
        if (curled) {
            state.counters["curl_wall_s"] = curlWall.count();
            state.counters["curl_cpu_s"] = curlCpuSeconds;
            state.counters["cpu_vs_curl"] = figures.at("cpu") / curlCpuSeconds;
        }
        state.SetLabel(open.note);
        fs::remove(saved);
        fs::remove(exported);
    }
}
BENCHMARK(BM_WholeRun)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace vestrel
