// Peak memory of vestrel-cli export of a saved search of 1,000,000 rows with details: the rows
// as they are (arg 0), the merged view (--merged, arg 1) and the domains' view (--by-domain,
// arg 2). Each result is listed by two engines, so the merge has real work. The peak is the
// program's own (its process's maximum resident set), in bytes per row.
//
// VESTREL_BENCH_CLI names another vestrel-cli to measure (an earlier build, to compare with).
#include "common/result_list.h"
#include "documents/details_file.h"
#include "documents/saved_search.h"
#include "process_folder.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vestrel {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRows = 1000000;

// The benchmark's own folder, removed when it ends.
const bench::ProcessFolder kFolder("vestrel_merged_export_bench_");

std::string Folder() {
    return kFolder.Path();
}

// Writes the saved search and its details in a child process, so that this process stays small:
// a program it starts counts what this one held when it forked towards its own peak.
bool WriteSavedSearch(const std::string& path) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        SearchDocument document;
        document.Keywords = "heat pump";
        ResultList list;
        std::vector<ResultRow> rows;
        rows.reserve(kRows);
        for (std::size_t k = 0; k < kRows; ++k) {
            // Row k and k + 1 (Bing, then Yahoo) list the same result for the same phrase.
            const std::string n = std::to_string(k / 2);
            rows.push_back(
                {k % 2 ? "Yahoo" : "Bing", "heat pump noise " + std::to_string(k / 1000),
                 "https://www.example" + std::to_string(k / 20) + ".com/articles/heat-pumps/" + n,
                 kStatusPending, kImagePending});
        }
        document.Rows = rows;
        list.AppendRows(std::move(rows));
        for (std::size_t k = 0; k < kRows; ++k) {
            const int rank = int(k / 2 % 50) + 1;
            list.SetDetails(
                list.IdAt(k),
                ResultDetails{rank + int(k % 2),
                              rank / 10 + 1,
                              "Heat pump noise: what is normal and what is not " +
                                  std::to_string(k / 2),
                              "Jan 5, 2022 · A heat pump makes some noise when it runs; "
                              "a rattle, a hum or a loud click can each tell of a "
                              "fault. Here is what each sound means " +
                                  std::to_string(k),
                              {{"Bing", rank}, {"Yahoo", rank + 1}}});
        }
        WriteSearchFile(path, document);
        WriteDetailsFile(path, list);
        std::fflush(nullptr);
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

const std::string& SavedSearchPath() {
    static const std::string path = [] {
        const std::string file = Folder() + "/rows.vsrk";
        return WriteSavedSearch(file) ? file : std::string();
    }();
    return path;
}

struct ProgramRun {
    double seconds = 0;
    double peakBytes = 0;
    int exitStatus = -1;
};

ProgramRun RunCli(const std::vector<std::string>& arguments) {
    const char* other = std::getenv("VESTREL_BENCH_CLI");
    std::vector<std::string> words = {other != nullptr ? other : VESTREL_CLI_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string data = Folder() + "/data";
    const std::string config = Folder() + "/config";
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ProgramRun run;
    int status = 0;
    rusage usage{};
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.peakBytes = double(usage.ru_maxrss) * 1024.0;
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

void BM_ExportView(benchmark::State& state) {
    const std::string& saved = SavedSearchPath();
    if (saved.empty()) {
        state.SkipWithError("the saved search could not be written");
        return;
    }
    const char* views[] = {nullptr, "--merged", "--by-domain"};
    const char* view = views[state.range(0)];
    const std::string output = Folder() + "/export.csv";
    for (auto _ : state) {
        std::vector<std::string> arguments = {"-q", "export", saved, output};
        if (view != nullptr) {
            arguments.push_back(view);
        }
        const ProgramRun run = RunCli(arguments);
        if (run.exitStatus != 0) {
            state.SkipWithError(
                ("vestrel-cli ended with " + std::to_string(run.exitStatus)).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["peak_MB"] = run.peakBytes / 1e6;
        state.counters["peak_B_per_row"] = run.peakBytes / double(kRows);
        std::error_code ignored;
        state.counters["output_MB"] = double(fs::file_size(output, ignored)) / 1e6;
        fs::remove(output, ignored);
    }
    state.counters["saved_MB"] =
        double(fs::file_size(saved) + fs::file_size(DetailsFilePath(saved))) / 1e6;
}
BENCHMARK(BM_ExportView)
    ->ArgNames({"view"})
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vestrel
