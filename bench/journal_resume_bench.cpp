// Peak memory of taking back the rows of a cut run's journal of 1,000,000 rows with details (a
// title, a snippet of a real result's length, one row in ten found by a second engine), as the
// window's Restore does (Session::RestoreRows: the journal read, its rows and details taken into
// the list); and of the journal read alone, for each list of rows it is read for. The run was cut
// during its last page. The journal is written beforehand by a process of its own; the work runs
// in a child, and its rise over what it held before is the measure, in bytes per row.
#include "child_measure.h"
#include "common/journal_file.h"
#include "common/result_list.h"
#include "common/rows_journal.h"
#include "process_folder.h"
#include "quiet_port.h"
#include "search/run/search_journal.h"
#include "session/run_journal.h"
#include "session/session.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vestrel {
namespace {

namespace fs = std::filesystem;

constexpr int kPhrases = 1000;
constexpr int kLinksPerPage = 1000;
constexpr double kRows = double(kPhrases) * kLinksPerPage;

// The benchmark's own folder, removed when it ends.
const bench::ProcessFolder kFolder("vestrel_journal_resume_bench_");

std::string Folder() {
    return kFolder.Path();
}

// A search of kPhrases phrases on one engine cut during its last page, its rows and details as a
// search journals them.
void WriteJournal(const std::string& path) {
    const std::string title = "A result of some length, as titles go";
    const std::string snippet(150, 's');
    RunDescription description;
    for (int p = 0; p < kPhrases; ++p) {
        description.Phrases.push_back("phrase" + std::to_string(p));
    }
    description.Engines.push_back({0, {"Engine", "http://127.0.0.1:40000/serp?q=", ""}});
    ResultList rows;
    JournalFile file(path);
    BeginRunJournal(file, description);
    const RowsJournal observer(rows, file);
    SearchJournal steps(file);
    for (int p = 0; p < kPhrases; ++p) {
        const std::string& phrase = description.Phrases[size_t(p)];
        for (int k = 0; k < kLinksPerPage; ++k) {
            const RowId id = rows.Append(
                {"Engine", phrase, "http://127.0.0.1:40000/r/" + phrase + "/" + std::to_string(k),
                 kStatusPending, kImagePending});
            rows.SetDetails(
                id, {k + 1, 1, title + " " + std::to_string(k), snippet, {{"Engine", k + 1}}});
            if (k % 10 == 0) {
                rows.SetFoundBy(id, {{"Engine", k + 1}, {"Other", 3}});
            }
        }
        FinishedPage page;
        page.Phrase = size_t(p);
        page.Outcome.Engine = "Engine";
        page.Outcome.Rows = kLinksPerPage;
        page.Address = "http://127.0.0.1:40000/serp?q=" + phrase;
        if (p + 1 < kPhrases) {
            steps.PageFinished(page);
            steps.PhraseFinished(size_t(p));
        }
    }
    file.Sync();
}

// Written by a child, so that this process (and so the measuring child it forks) stays small.
const std::string& JournalPath() {
    static const std::string path = [] {
        const std::string file = Folder() + "/run.journal";
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            WriteJournal(file);
            ::_exit(0);
        }
        int status = 0;
        const bool written = child > 0 && ::waitpid(child, &status, 0) == child &&
                             WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return written ? file : std::string();
    }();
    return path;
}

void BM_RestoreJournalRows(benchmark::State& state) {
    const std::string& journal = JournalPath();
    if (journal.empty()) {
        state.SkipWithError("the journal could not be written");
        return;
    }
    // Named here: the child that uses it has a process number of its own.
    const std::string programs = Folder() + "/Vestrel";
    for (auto _ : state) {
        bench::ChildMeasure m;
        std::string failure;
        std::optional<bench::QuietPort> port;
        std::optional<Session> session;
        const bool measured = bench::MeasureInChild(
            [&] {
                port.emplace();
                session.emplace(*port, *port, ProgramPaths(programs));
            },
            [&] {
                session->RestoreRows(journal);
                return std::to_string(session->Rows().Count()) + " rows, " +
                       std::to_string(session->Rows().Details().size()) + " with details";
            },
            m, failure);
        if (!measured) {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(m.seconds);
        state.counters["peak_MB"] = m.peakMb;
        state.counters["rise_MB"] = m.peakMb - m.baselineMb;
        state.counters["rise_B_per_row"] = (m.peakMb - m.baselineMb) * 1048576 / kRows;
        state.SetLabel(m.note);
    }
    state.counters["journal_MB"] = double(fs::file_size(journal)) / 1e6;
}
BENCHMARK(BM_RestoreJournalRows)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The journal read alone, as a search or pass that goes on reads it (arg 1: the finished rows),
// as Restore does (arg 2: every row) and with both lists (arg 0).
void BM_ReadJournalRows(benchmark::State& state) {
    const std::string& journal = JournalPath();
    if (journal.empty()) {
        state.SkipWithError("the journal could not be written");
        return;
    }
    const JournalRowsKept kept = JournalRowsKept(state.range(0));
    for (auto _ : state) {
        bench::ChildMeasure m;
        std::string failure;
        const bool measured = bench::MeasureInChild(
            [] {},
            [&] {
                const std::optional<JournaledRun> run = ReadRunJournal(journal, kept);
                return std::to_string(run ? run->Rows.Rows.size() : 0) + " finished rows, " +
                       std::to_string(run ? run->AllRows.Rows.size() : 0) + " in all";
            },
            m, failure);
        if (!measured) {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(m.seconds);
        state.counters["rise_B_per_row"] = (m.peakMb - m.baselineMb) * 1048576 / kRows;
        state.SetLabel(m.note);
    }
}
BENCHMARK(BM_ReadJournalRows)
    ->ArgNames({"kept"})
    ->Arg(int(JournalRowsKept::Both))
    ->Arg(int(JournalRowsKept::Finished))
    ->Arg(int(JournalRowsKept::All))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vestrel
