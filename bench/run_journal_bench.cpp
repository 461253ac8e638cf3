// What the run journal costs.
//
// BM_SearchWithJournal/0 and /1: a search of 100 phrases on one loopback engine whose page
// lists 1,000 links of its own each, so 100,000 rows, without and with its journal; the time of
// a run and the journal's bytes. The goal: the journal adds under 5% to the time.
//
// BM_JournalRows/0 and /1: the journal's own work for 100,000 rows without the network: each row
// written as the list takes it, a page record and a flush after every 1,000, a sync every 2
// seconds; /1/x with each row's details (a title, a snippet of a real result's length, one row
// in ten found by a second engine), as a search gives them; /1/0 the same list without its
// journal, so the journal's own share shows.
#include "common/journal_file.h"
#include "common/rows_journal.h"
#include "long_search.h"
#include "search/run/search_journal.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <optional>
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
    state.counters["journal_bytes"] = double(bytes);
    search.CountRows(state, "journal_bytes_per_row", bytes);
}
BENCHMARK(BM_SearchWithJournal)->Apply(bench::WithoutAndWith);

void BM_JournalRows(benchmark::State& state) {
    const bool details = state.range(0) != 0;
    const bool journaled = state.range(1) != 0;
    const std::string title = "A result of some length, as titles go";
    const std::string snippet(150, 's');
    test::TempDir dir;
    const std::string path = dir.File("rows.journal");
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        ResultList rows;
        JournalFile file(path);
        file.Begin();
        std::optional<RowsJournal> observer;
        if (journaled) {
            observer.emplace(rows, file);
        }
        SearchJournal steps(file);
        for (int p = 0; p < kPhrases; ++p) {
            const std::string phrase = "phrase" + std::to_string(p);
            for (int k = 0; k < kLinksPerPage; ++k) {
                const RowId id =
                    rows.Append({"Engine", phrase,
                                 "http://127.0.0.1:40000/r/" + phrase + "/" + std::to_string(k),
                                 kStatusPending, kImagePending});
                if (details) {
                    rows.SetDetails(id, {k + 1, 1, title, snippet, {{"Engine", k + 1}}});
                    if (k % 10 == 0) {
                        rows.SetFoundBy(id, {{"Engine", k + 1}, {"Other", 3}});
                    }
                }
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
    state.counters["journal_bytes_per_row"] = double(bytes) / double(kPhrases * kLinksPerPage);
    state.counters["ns_per_row"] =
        benchmark::Counter(double(kPhrases * kLinksPerPage) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_JournalRows)
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vestrel
