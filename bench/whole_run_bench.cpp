// The whole search at scale: six loopback engines serve real result pages of the fixtures
// (their links pointed at 16 loopback hosts, one in five redirected), searched phrase after
// phrase to 100,000 rows, and with VESTREL_BENCH_MILLION=1 to 1,000,000. Each run is measured in
// a child process of its own: wall time, CPU, peak memory per row, journal bytes per row, the
// rise of memory while the rows are saved and exported, and the peak of opening the saved
// search again; beside it curl replays the same requests (the pages, then every probe with its
// redirect) at the same number in flight, one connection per request.
#include "documents/export_formats.h"
#include "documents/saved_search.h"
#include "loopback_search.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace vestrel {
namespace {

namespace fs = std::filesystem;
using namespace vestrel::bench;

// The parent never searches itself: one child searches, saves and exports, and its figures come
// back as text. A second child then opens the file the first one left at `saved`, and curl runs
// last, so the files must stay until the counters are filled.
void BM_WholeRun(benchmark::State& state) {
    const size_t targetRows = size_t(state.range(0));
    // The variable just has to exist: an empty value or 0 turns the large search on too.
    if (targetRows > 100000 && std::getenv("VESTREL_BENCH_MILLION") == nullptr) {
        state.SkipWithError("set VESTREL_BENCH_MILLION=1 to run the 1,000,000-row search");
        return;
    }
    Loopback& servers = Servers();
    const size_t perPhrase = servers.RowsPerPhrase();
    // Rounded up so that the target is reached: with 300 rows per phrase, (100000 + 299) / 300
    // gives 334 phrases and 100,200 rows.
    const std::vector<std::string> phrases = Phrases((targetRows + perPhrase - 1) / perPhrase);
    const std::string saved = servers.dir.File("run.vsrk");
    const std::string exported = servers.dir.File("run.csv");
    const std::string journal = servers.dir.File("run.journal");
    for (auto _ : state) {
        bench::ChildMeasure run;
        std::string failure;
        // Declared outside both lambdas so that what `prepare` builds is still there for `work`,
        // and the port before the session that is given it, so that the session is destroyed
        // first.
        std::unique_ptr<bench::QuietPort> port;
        std::unique_ptr<Session> session;
        const auto prepare = [&] {
            port = std::make_unique<bench::QuietPort>();
            session = LoopbackSession(servers, *port);
        };
        const auto work = [&] {
            // The difference taken after RunSearch leaves the start of the session out, and saving
            // and exporting as well.
            const double cpu = CpuSeconds(RUSAGE_SELF);
            SearchRequest request;
            request.Journal = {journal, false};
            session->RunSearch(phrases, request);
            const double rows = double(session->Rows().Count());
            const double searchCpu = CpuSeconds(RUSAGE_SELF) - cpu;
            // Read before the first `rise`, which resets the peak; later it would no longer be the
            // search's own.
            const double peak = PeakMb();
            const double journalBytes = double(fs::file_size(journal));
            session->SetJournalAside();
            std::ostringstream note;
            // Names and values alternate, separated by spaces, so a name must not contain one. The
            // stream writes six significant digits: a journal of 12345678 bytes arrives as
            // 1.23457e+07.
            note << "rows " << rows << " cpu " << searchCpu << " peak " << peak << " journal "
                 << journalBytes;
            // Measures how far a step climbs above the memory already held, rows included: 300 MB
            // resident before and a peak of 340 MB give a rise of 40. The peak is reset first, or
            // the search's higher one would hide the step's.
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
        // A figure is looked up with at(), which throws when its name is missing, so the names
        // here and in the note must match.
        const std::map<std::string, double> figures = Figures(run.note);
        const double rows = figures.at("rows");

        // Opening the saved search again, in a child of its own.
        bench::ChildMeasure open;
        // Nothing is prepared, so the reading's memory is counted from a child that holds no rows
        // of the search.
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
        // The block closes both streams, which flushes them; curl would otherwise read files cut
        // short.
        const std::string linksConfig = servers.dir.File("links.cfg");
        {
            std::ofstream pages(pagesConfig);
            std::ofstream links(linksConfig);
            for (const std::string& phrase : phrases) {
                for (int e = 0; e < kEngines; ++e) {
                    // Each url needs an output of its own, since curl pairs them in order and
                    // would print the unpaired ones.
                    pages << "url = \"" << servers.QueryFor(e, phrase)
                          << "\"\noutput = \"/dev/null\"\n";
                    // Links stand between the pieces, so 11 pieces give 10 links, k from 0 to 9.
                    // An empty list would wrap around to a huge count.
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
        // This total already holds the children that have ended and been waited for, so curl's
        // share is the difference.
        const double curlCpu = CpuSeconds(RUSAGE_CHILDREN);
        const auto curlStart = std::chrono::steady_clock::now();
        // The probes are skipped when the pages fail, and then no curl counters are reported.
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
        // The child's memory before the work is taken off: a peak of 220 MB over a baseline of 20
        // for 100,000 rows gives about 2,097 bytes per row.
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
