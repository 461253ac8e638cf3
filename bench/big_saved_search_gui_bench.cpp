// Saved searches of every size a run writes, opened again: a search of 1,200,000 rows on the
// loopback servers of the whole-run measure, saved with its details, then exported and verified
// by vestrel-cli and opened by the window's Open; and a saved search of over 2 GiB (its rows made
// up of real-looking addresses, written by the program's own save) exported by vestrel-cli and
// opened by the window. Each step runs in a process of its own: its time, and its peak memory
// per row. The 1,200,000-row search takes many minutes: VESTREL_BENCH_BIG=1 runs those cases; a
// search of 100,000 rows exported and verified runs always.
#include "documents/details_file.h"
#include "documents/saved_search.h"
#include "gui/window/result_view.h"
#include "gui/window/window_fixture.h"
#include "loopback_search.h"
#include "shown_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace vestrel;
using namespace vestrel::bench;
namespace fs = std::filesystem;

bool Wanted(benchmark::State& state) {
    if (std::getenv("VESTREL_BENCH_BIG") == nullptr) {
        state.SkipWithError("set VESTREL_BENCH_BIG=1 to write and open the big saved searches");
        return false;
    }
    return true;
}

// One run of vestrel-cli, linked into the servers' program folder so that it reads their lists.
struct ProgramRun {
    double seconds = 0;
    double peakMb = 0;
    int exitStatus = -1;
};

// `cutAfter`, when given: the program is killed then, as a crash would end it (its journal
// stays), unless it ended before.
ProgramRun RunCli(Loopback& servers, const std::vector<std::string>& arguments,
                  std::chrono::milliseconds cutAfter = {}) {
    const std::string cli = servers.dir.File("vestrel-cli");
    if (!fs::exists(cli)) {
        std::error_code failed;
        fs::create_hard_link(VESTREL_CLI_PATH, cli, failed);
        if (failed) {
            fs::copy_file(VESTREL_CLI_PATH, cli);
        }
    }
    // The program runs under child_peak, which tells its own peak: the peak of a process
    // forked from here would be at least this process's, servers and all.
    const std::string peakReport = servers.dir.File("child-peak");
    std::vector<std::string> words = {VESTREL_CHILD_PEAK_PATH, peakReport};
    // For a heap profiler of the program alone ("valgrind --tool=massif"): its words go first.
    if (const char* profiler = std::getenv("VESTREL_BENCH_CLI_PROFILER")) {
        std::istringstream in(profiler);
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
    }
    words.push_back(cli);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    fs::remove(peakReport);
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0); // the program and child_peak are killed together
        ::setenv("XDG_DATA_HOME", servers.dir.File("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", servers.dir.File("config").c_str(), 1);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) {
            ::_exit(126);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ProgramRun run;
    int status = 0;
    if (child > 0 && cutAfter.count() > 0) {
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - start >= cutAfter) {
                ::kill(-child, SIGKILL);
                ::waitpid(child, &status, 0);
                return run;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return run;
    }
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0) {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        run.seconds = took.count();
        std::ifstream report(peakReport);
        long peakKb = 0;
        if (report >> peakKb >> run.exitStatus) {
            run.peakMb = double(peakKb) / 1024.0;
        }
    }
    return run;
}

// Time and peak per row of a program step as counters; false (and the case skipped) when it
// failed.
bool Report(benchmark::State& state, const std::string& name, const ProgramRun& run, double rows) {
    if (run.exitStatus != 0) {
        state.SkipWithError((name + " ended with " + std::to_string(run.exitStatus)).c_str());
        return false;
    }
    state.counters[name + "_s"] = run.seconds;
    state.counters[name + "_us_per_row"] = run.seconds * 1e6 / rows;
    state.counters[name + "_peak_B_per_row"] = run.peakMb * 1048576 / rows;
    return true;
}

void OpenTheWindow(Loopback& servers) {
    static char name[] = "big_saved_search_gui_bench";
    ShowTheWindow(name, servers.dir.File("window-config"));
    QCoreApplication::processEvents();
}

// The window's Open of the file until its list is painted, with every column shown.
bool WindowOpen(benchmark::State& state, Loopback& servers, const std::string& path, double rows) {
    ChildMeasure open;
    std::string failure;
    const auto work = [&path] {
        test::WindowUnderTest& w = *Shown().window;
        w.script.answers = {QString::fromLocal8Bit(path)};
        w.Find<QAbstractButton>("btnOpen")->click();
        auto* view = w.Find<ResultView>("lvResults");
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        const ResultList& list = w.window->Core().Rows();
        std::ostringstream note;
        note << "window " << list.Count() << " rows " << list.Details().size() << " detailed "
             << view->model()->rowCount() << " listed";
        for (const test::DialogCall& call : w.script.Of("error")) {
            note << ", error: " << call.text.toStdString();
        }
        return note.str();
    };
    const auto prepare = [&servers] {
        OpenTheWindow(servers);
        Shown()
            .window->Find<ResultView>("lvResults")
            ->SetShownColumns(
                {"Engine", "Phrase", "URL", "Status", "Rank", "Title", "Snippet", "Found by"});
    };
    if (!MeasureInChild(prepare, work, open, failure)) {
        state.SkipWithError(failure.c_str());
        return false;
    }
    const std::string expected = "window " + std::to_string(size_t(rows)) + " rows";
    if (open.note.rfind(expected, 0) != 0) {
        state.SkipWithError(("the window opened " + open.note).c_str());
        return false;
    }
    state.counters["window_open_s"] = open.seconds;
    state.counters["window_open_us_per_row"] = open.seconds * 1e6 / rows;
    state.counters["window_peak_B_per_row"] = open.peakMb * 1048576 / rows;
    state.counters["window_rise_B_per_row"] = (open.peakMb - open.baselineMb) * 1048576 / rows;
    state.SetLabel(open.note);
    return true;
}

double LinesOf(const std::string& path) {
    double lines = 0;
    ReadLinesBy(path, [&lines](std::string_view) {
        ++lines;
        return true;
    });
    return lines;
}

// A search of about `targetRows` rows on the loopback servers, saved with its details into
// `saved` in a child process; its rows (0 and the case skipped when it failed), its time and
// sizes as counters.
double SearchAndSave(benchmark::State& state, Loopback& servers, size_t targetRows,
                     const std::string& saved) {
    const size_t perPhrase = servers.RowsPerPhrase();
    const std::vector<std::string> phrases = Phrases((targetRows + perPhrase - 1) / perPhrase);
    ChildMeasure search;
    std::string failure;
    std::unique_ptr<QuietPort> port;
    std::unique_ptr<Session> session;
    const auto prepare = [&] {
        port = std::make_unique<QuietPort>();
        session = LoopbackSession(servers, *port);
    };
    const auto work = [&] {
        session->RunSearch(phrases, SearchRequest{});
        SearchDocument header;
        header.Keywords = "bench";
        WriteSearchFile(saved, header, session->Rows().Rows());
        WriteDetailsFile(saved, session->Rows());
        return std::to_string(session->Rows().Count());
    };
    if (!MeasureInChild(prepare, work, search, failure)) {
        state.SkipWithError(failure.c_str());
        return 0;
    }
    const double rows = std::strtod(search.note.c_str(), nullptr);
    state.counters["rows"] = rows;
    state.counters["search_s"] = search.seconds;
    state.counters["search_peak_B_per_row"] = search.peakMb * 1048576 / rows;
    state.counters["saved_MB"] = double(fs::file_size(saved)) / 1048576;
    state.counters["details_MB"] = double(fs::file_size(DetailsFilePath(saved))) / 1048576;
    return rows;
}

// vestrel-cli export and then verify of the saved search (verify asks every link of the
// loopback hosts), each as counters; false when one failed.
bool ExportAndVerify(benchmark::State& state, Loopback& servers, const std::string& saved,
                     double rows) {
    const std::string exported = servers.dir.File("searched.csv");
    const std::string verified = servers.dir.File("verified.vsrk");
    if (!Report(state, "cli_export", RunCli(servers, {"-q", "export", saved, exported}), rows)) {
        return false;
    }
    // The export's header line and one line a row.
    state.counters["exported_rows"] = LinesOf(exported) - 1;
    fs::remove(exported);
    const std::string parallel = std::to_string(kParallel);
    const std::string perHost = std::to_string(kPerHost);
    const ProgramRun verify = RunCli(servers, {"-q", "--parallel", parallel, "--per-host", perHost,
                                               "verify", "--no-history", saved, "-o", verified});
    // Verify's exit status tells of failed links; a redirected link is no failure here.
    if (!Report(state, "cli_verify", verify, rows)) {
        return false;
    }
    // Counted without reading the rows here: what this process holds shows in each child.
    state.counters["verified_rows"] = LinesOf(verified) - kSearchFileHeaderLines;
    fs::remove(verified);
    fs::remove(DetailsFilePath(verified));
    return true;
}

// A search of 1,200,000 rows saved with its details, then: vestrel-cli export and verify of it,
// and the window's Open.
void BM_SearchedSavedSearch(benchmark::State& state) {
    if (!Wanted(state)) {
        return;
    }
    Loopback& servers = Servers();
    const std::string saved = servers.dir.File("searched.vsrk");
    for (auto _ : state) {
        const double rows = SearchAndSave(state, servers, size_t(state.range(0)), saved);
        if (rows == 0 || !ExportAndVerify(state, servers, saved, rows)) {
            return;
        }
        if (!WindowOpen(state, servers, saved, rows)) {
            return;
        }
        state.SetIterationTime(state.counters["search_s"]);
        fs::remove(saved);
        fs::remove(DetailsFilePath(saved));
    }
}
BENCHMARK(BM_SearchedSavedSearch)
    ->Arg(1200000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The same export and verify of a search of 100,000 rows, small enough to run always: verify's
// peak per row beside the export's, which holds the rows alone; a verify that keeps each link's
// check in the history; and one killed halfway and resumed from its journal.
void BM_VerifiedSavedSearch(benchmark::State& state) {
    Loopback& servers = Servers();
    const std::string saved = servers.dir.File("verified-search.vsrk");
    for (auto _ : state) {
        const double rows = SearchAndSave(state, servers, size_t(state.range(0)), saved);
        if (rows == 0 || !ExportAndVerify(state, servers, saved, rows)) {
            return;
        }
        // Once more keeping every link's check in a history of its own: what the run holds of
        // the checks it has not yet written there.
        const std::string history = servers.dir.File("checks.sqlite");
        const std::string verified = servers.dir.File("verified.vsrk");
        const ProgramRun remembering =
            RunCli(servers, {"-q", "--history", history, "--parallel", std::to_string(kParallel),
                             "--per-host", std::to_string(kPerHost), "verify", "--no-history",
                             "--remember-checks", "24", saved, "-o", verified});
        fs::remove(history);
        fs::remove(verified);
        fs::remove(DetailsFilePath(verified));
        if (!Report(state, "cli_verify_remembering", remembering, rows)) {
            return;
        }
        // A verify killed halfway, then resumed from its journal.
        const std::string parallel = std::to_string(kParallel);
        const std::string perHost = std::to_string(kPerHost);
        const std::vector<std::string> verify = {
            "-q",     "--parallel",   parallel, "--per-host", perHost,
            "verify", "--no-history", saved,    "-o",         verified};
        const auto half = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(state.counters["cli_verify_s"] / 2));
        RunCli(servers, verify, half);
        if (!fs::exists(verified + ".journal")) {
            state.SkipWithError("the verify killed halfway left no journal");
            return;
        }
        std::vector<std::string> resume = verify;
        resume.insert(resume.end() - 3, "--resume");
        const ProgramRun resumed = RunCli(servers, resume);
        state.counters["verified_again_rows"] = LinesOf(verified) - kSearchFileHeaderLines;
        fs::remove(verified);
        fs::remove(DetailsFilePath(verified));
        if (!Report(state, "cli_verify_resumed", resumed, rows)) {
            return;
        }
        state.SetIterationTime(state.counters["cli_verify_s"]);
        fs::remove(saved);
        fs::remove(DetailsFilePath(saved));
    }
}
BENCHMARK(BM_VerifiedSavedSearch)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Addresses as real result links look: a host of a few words under a common suffix, a path of
// two to four parts, now and then a query.
std::string RealLookingAddress(std::mt19937& random) {
    static const char* const kWords[] = {
        "news",   "blue",  "whale", "ocean", "travel", "guide", "city",   "market", "forum",
        "wiki",   "photo", "music", "daily", "global", "state", "review", "shop",   "health",
        "sports", "tech",  "food",  "home",  "garden", "media", "energy", "report", "north"};
    static const char* const kSuffixes[] = {".com", ".org", ".net", ".co.uk", ".de", ".io"};
    const auto word = [&random] { return std::string(kWords[random() % 27]); };
    std::string url = random() % 4 == 0 ? "http://" : "https://";
    if (random() % 2 == 0) {
        url += "www.";
    }
    url += word() + (random() % 3 == 0 ? "-" + word() : "") + kSuffixes[random() % 6];
    for (unsigned parts = 2 + random() % 3; parts > 0; --parts) {
        url += "/" + word() + "-" + word() + "-" + std::to_string(random() % 100000);
    }
    if (random() % 3 == 0) {
        url += ".html?id=" + std::to_string(random()) + "&ref=" + word();
    }
    return url;
}

// A saved search of over 2 GiB, written by the program's save, exported by vestrel-cli and
// opened by the window. Arg: its size in MiB; the smaller one beside it shows the cost per row
// stays the same.
void BM_TwoGigabyteSavedSearch(benchmark::State& state) {
    if (!Wanted(state)) {
        return;
    }
    const size_t bytes = size_t(state.range(0)) << 20;
    Loopback& servers = Servers();
    const std::string saved = servers.dir.File("big.vsrk");
    const std::string exported = servers.dir.File("big.tsv");
    for (auto _ : state) {
        ChildMeasure made;
        std::string failure;
        const auto write = [&] {
            static const char* const kEngines[] = {"Google", "Bing",         "DuckDuckGo",
                                                   "Yahoo",  "Brave Search", "Qwant"};
            static const char* const kStatuses[] = {"Pending", "Passed", "Failed"};
            std::mt19937 random(41);
            std::vector<ResultRow> rows;
            size_t size = 0;
            for (size_t phrase = 0; size < bytes; ++phrase) {
                const std::string text = "phrase number " + std::to_string(phrase);
                for (int k = 0; k < 100 && size < bytes; ++k) {
                    ResultRow row{kEngines[random() % 6], text, RealLookingAddress(random),
                                  kStatuses[random() % 3], kImagePending};
                    size += row.Caption.size() + row.Phrase.size() + row.Url.size() +
                            row.Status.size() + 5;
                    rows.push_back(std::move(row));
                }
            }
            SearchDocument header;
            header.Keywords = "big";
            WriteSearchFile(saved, header, rows);
            return std::to_string(rows.size());
        };
        if (!MeasureInChild([] {}, write, made, failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
        const double rows = std::strtod(made.note.c_str(), nullptr);
        state.counters["rows"] = rows;
        state.counters["saved_MB"] = double(fs::file_size(saved)) / 1048576;
        state.counters["write_s"] = made.seconds;
        if (!Report(state, "cli_export", RunCli(servers, {"-q", "export", saved, exported}),
                    rows)) {
            return;
        }
        state.counters["exported_rows"] = LinesOf(exported) - 1;
        fs::remove(exported);
        if (!WindowOpen(state, servers, saved, rows)) {
            return;
        }
        state.SetIterationTime(state.counters["window_open_s"]);
        fs::remove(saved);
    }
}
BENCHMARK(BM_TwoGigabyteSavedSearch)
    ->Arg(220)
    ->Arg(2200)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
