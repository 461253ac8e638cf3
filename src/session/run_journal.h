// A run's journal as a whole: what the run was asked with (written first, so a run that goes on
// can be told from another), and everything the run finished, read back for the run that goes
// on with it or for the rows alone.
#pragma once

#include "checking/pass_journal.h"
#include "common/journal_file.h"
#include "common/result_row.h"
#include "common/rows_journal.h"
#include "common/search_engine.h"
#include "search/run/search_journal.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

enum class RunKind { Search, Verify, GetAll };

// An engine a search asks, as the engine list stood when it began.
struct JournaledEngine {
    std::size_t Index = 0; // in the engine list
    SearchEngine Engine;

    bool operator==(const JournaledEngine&) const = default;
};

// What a run was asked with.
struct RunDescription {
    RunKind Kind = RunKind::Search;
    // A search's phrases, engines and the options its rows depend on.
    std::vector<std::string> Phrases;
    std::vector<JournaledEngine> Engines;
    bool Whole1 = false;
    bool Whole2 = false;
    bool ResultsOnly = false;
    bool AutoVerify = false;
    int Pages = 1;
    // The Search page as it stood, for a window to show again; not compared.
    std::string Keywords;
    std::string PhraseFile;
    bool MultiMode = false;
    // Get All's folder.
    std::string Folder;
};

// What differs between the run a journal holds and the one asked for now, in the user's words
// ("it has 12 phrases, this run 13"); empty for the same run. Engines count by title and address
// in the order asked, not by their place in the engine list.
std::string RunDifference(const RunDescription& journal, const RunDescription& now);

// Which entries of `list` are the journal's engines: each found by title and address, the first
// entry not taken yet; an engine no longer in the list ticks nothing.
std::vector<bool> TicksOf(const std::vector<JournaledEngine>& engines,
                          const std::vector<SearchEngine>& list);

// A journal's place holds a run that was cut short, and the run asked for is not going on with
// it: "<path> holds a search that was cut short; go on with it, or remove it to start afresh".
class CutRunError : public JournalError {
public:
    using JournalError::JournalError;
};

// The end status's word for a run whose journal could not be written.
inline constexpr const char* kJournalLost =
    "cannot write the journal: the run can no longer be resumed";

// Starts the journal afresh with the run's description.
void BeginRunJournal(JournalFile& file, const RunDescription& description);

// Everything a journal says of its run.
struct JournaledRun {
    RunDescription Description;
    // The rows as they stood after the last finished step: what a run that goes on keeps.
    // Each list of rows has its details beside it (none when no row has any, as in a journal
    // written before rows had details).
    JournalRows Rows;
    // Every row the journal holds, those of a page left unfinished too.
    JournalRows AllRows;
    SearchResume Search;
    bool Searched = false; // the search itself came to its end
    // The rows as the pass over them began (for a pass of its own: the rows it was given). A
    // pass changes no details: theirs are those of Rows.
    std::vector<ResultRow> RowsBeforePass;
    PassResume Pass;
    // Where the last finished step ends in the file: a run that goes on cuts the rest off.
    std::uint64_t FinishedBytes = 0;
};

// Which of a journal's lists of rows a reader builds: a run that goes on wants the finished
// rows (Rows, RowsBeforePass), the rows restored alone every row (AllRows). The other is left
// empty, and with it what only it tells: read for every row alone, the search's PhraseRowsFrom
// and the engines of deleted rows in Seen.
enum class JournalRowsKept { Both, Finished, All };

// Reads the journal's run; nothing when it holds none yet (it is empty, or was cut off while
// its description was written). Throws JournalError for a file that is not a journal of ours
// or whose records do not make a run, FileOpenError when it cannot be read. Every record is
// checked whichever rows are kept.
std::optional<JournaledRun> ReadRunJournal(const std::string& path,
                                           JournalRowsKept kept = JournalRowsKept::Both);

// Lets the run's rows and their details go, once they are taken or no longer wanted; what the
// run was asked and its steps stay.
void ForgetRows(JournaledRun& run);

// "search", "verification", "Get All": what a message calls the run.
std::string RunKindWords(RunKind kind);

} // namespace vestrel
