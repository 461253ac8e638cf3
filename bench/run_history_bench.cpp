// What the run history costs.
//
// BM_SearchWithHistory/0 and /1: a search of 100 phrases on one loopback engine whose page
// lists 1,000 links of its own each, so 100,000 rows, without and with its record in the run
// history (a fresh file each time); the goal: recording adds at most 5% to the time.
//
// BM_RecordRows: the history's own work for 100,000 rows without the network, and the bytes
// the history grows by per row.
#include "history/run_history.h"
#include "long_search.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vestrel {
namespace {

constexpr int kPhrases = 100;
constexpr int kLinksPerPage = 1000;

// The file and its write-ahead log: what the history takes on the disk.
std::uintmax_t HistoryBytes(const std::string& path) {
    std::uintmax_t bytes = 0;
    std::error_code failed;
    for (const std::string& part : {path, path + "-wal"}) {
        const std::uintmax_t size = std::filesystem::file_size(part, failed);
        bytes += failed ? 0 : size;
    }
    return bytes;
}

void BM_SearchWithHistory(benchmark::State& state) {
    const bool recorded = state.range(0) != 0;
    bench::LongSearch search(kPhrases, kLinksPerPage);
    Session& session = search.Core();
    int run = 0;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        const std::string path = search.File("history" + std::to_string(run++) + ".sqlite");
        session.SetHistory(recorded ? path : std::string());
        search.Run(SearchRequest());
        bytes = recorded ? HistoryBytes(path) : 0;
    }
    search.CountRows(state, "history_bytes_per_row", bytes);
}
BENCHMARK(BM_SearchWithHistory)->Apply(bench::WithoutAndWith);

void BM_RecordRows(benchmark::State& state) {
    test::TempDir dir;
    RunRecord record;
    record.Summary.Outcome = kRunCompleted;
    for (int p = 0; p < kPhrases; ++p) {
        const std::string phrase = "phrase" + std::to_string(p);
        record.Summary.Phrases.push_back(phrase);
        for (int k = 0; k < kLinksPerPage; ++k) {
            record.Rows.push_back(
                {{"Engine", phrase, "http://127.0.0.1:40000/r/" + phrase + "/" + std::to_string(k),
                  kStatusPending, kImagePending},
                 std::nullopt,
                 std::nullopt,
                 {},
                 {},
                 {}});
        }
    }
    RankByListOrder(record.Rows);
    int run = 0;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        const std::string path = dir.File("history" + std::to_string(run++) + ".sqlite");
        {
            RunHistory history(path);
            history.Record(record);
        }
        // Closed: the write-ahead log is folded into the file, as after every run.
        bytes = HistoryBytes(path);
    }
    state.counters["bytes_per_row"] = double(bytes) / double(record.Rows.size());
    state.counters["ns_per_row"] =
        benchmark::Counter(double(record.Rows.size()) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vestrel
