// What the run journal costs.
//
// BM_SearchWithJournal/0 and /1: a search of 100 phrases on one loopback engine whose page
// lists 1,000 links of its own each, so 100,000 rows, without and with its journal; the time of
// a run and the journal's bytes. The goal: the journal adds under 5% to the time.
//
// BM_JournalRows: the journal's own work for 100,000 rows without the network: each row written
// as the list takes it, a page record and a flush after every 1,000, a sync every 2 seconds.
#include "common/journal_file.h"
#include "common/rows_journal.h"
#include "long_search.h"
#include "search/run/search_journal.h"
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

void BM_SearchWithJournal(benchmark::State& state) {
    const bool journaled = state.range(0) != 0;
    bench::LongSearch search(kPhrases, kLinksPerPage);
    Session& session = search.Core();
    const std::string journal = search.File("run.journal");
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        SearchRequest request;
        if (journaled) {
            request.Journal = {journal, false};
        }
        search.Run(request);
        if (journaled) {
            bytes = std::filesystem::file_size(journal);
            session.SetJournalAside();
        }
    }
    state.counters["rows"] = double(session.Rows().Count());
    state.counters["journal_bytes"] = double(bytes);
    state.counters["journal_bytes_per_row"] =
        session.Rows().Count() > 0 ? double(bytes) / double(session.Rows().Count()) : 0;
}
BENCHMARK(BM_SearchWithJournal)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_JournalRows(benchmark::State& state) {
    test::TempDir dir;
    const std::string path = dir.File("rows.journal");
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        ResultList rows;
        JournalFile file(path);
        file.Begin();
        const RowsJournal observer(rows, file);
        SearchJournal steps(file);
        for (int p = 0; p < kPhrases; ++p) {
            const std::string phrase = "phrase" + std::to_string(p);
            for (int k = 0; k < kLinksPerPage; ++k) {
                rows.Append({"Engine", phrase,
                             "http://127.0.0.1:40000/r/" + phrase + "/" + std::to_string(k),
                             kStatusPending, kImagePending});
            }
            FinishedPage page;
            page.Phrase = size_t(p);
            page.Outcome.Engine = "Engine";
            page.Outcome.Rows = kLinksPerPage;
            page.Address = "http://127.0.0.1:40000/serp?q=" + phrase;
            steps.PageFinished(page);
            steps.PhraseFinished(size_t(p));
        }
        file.Sync();
        bytes = file.Size();
        file.Remove();
    }
    state.counters["journal_bytes"] = double(bytes);
    state.counters["ns_per_row"] =
        benchmark::Counter(double(kPhrases * kLinksPerPage) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_JournalRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vestrel
