// The commands of vestrel-cli over the core: each returns the program's exit status and throws
// UsageError or vestrel::Error for the caller to report.
#pragma once

#include "session/run_settings.h"

#include <string>
#include <vector>

namespace vestrel {

// What every command may be given.
struct CommonOptions {
    std::string ProgramFolder; // where the lists live unless named below
    std::string EngineList;    // --engines
    std::string ExclusionList; // --exclude
    // --parallel, --per-host, --user-agent (empty keeps the default), --time-limit and
    // --size-limit (a download's longest time and largest size), and search's --results-only.
    RunSettings Settings;
    bool Quiet = false; // --quiet
    // --history: the run history's file; empty: the user's data folder's.
    std::string History;
    bool NoHistory = false; // --no-history: this run is not recorded
};

// Refuses (UsageError) an output whose suffix names neither a saved search nor an export.
void CheckOutputFormat(const std::string& path);

// The run history the command uses: --history's, else the user's; empty with --no-history.
std::string HistoryFile(const CommonOptions& common);

struct SearchArguments {
    std::vector<std::string> Phrases; // the phrases typed on the command line
    std::string PhraseFile;           // --phrases
    std::vector<std::string> Engines; // --engine, by title; none means every engine
    bool Whole = false;               // --whole
    bool Verify = false;              // --verify
    std::string Output;               // -o; empty writes TSV to standard output
    std::string Report;               // --report: the run report as JSON; empty for none
    std::string Journal;              // --journal; empty: beside -o, else the data folder's
    bool Resume = false;              // --resume: go on with the cut run of the journal
    bool NoJournal = false;           // --no-journal: keep none; the run cannot be resumed
};

// What a pass over a saved search is given.
struct PassArguments {
    std::string SearchFile; // the saved search
    std::string Output;     // -o
    std::string Folder;     // Get All's folder
    std::string Journal;    // --journal; empty: beside the file the command writes
    bool Resume = false;    // --resume
};

int SearchCommand(const CommonOptions& common, const SearchArguments& options);
// Verifies a saved search's rows; writes them back, or to `output` in its suffix's format.
int VerifyCommand(const CommonOptions& common, const PassArguments& options);
// Saves every row's page into `folder`; writes the marked rows to `output` when one is named.
int GetAllCommand(const CommonOptions& common, const PassArguments& options);
// What an export writes: the rows, the merged view (one line per distinct result) or the
// domain view (one line per registrable domain).
enum class ExportView { Rows, Merged, ByDomain };
int ExportCommand(const CommonOptions& common, const std::string& searchFile,
                  const std::string& output, ExportView view = ExportView::Rows);
// `importFile` empty lists the engines' titles; otherwise merges the file into the list.
int EnginesCommand(const CommonOptions& common, const std::string& importFile);
// `entry` empty lists the exclusion list; otherwise adds the entry to it.
int ExcludeCommand(const CommonOptions& common, const std::string& entry, bool add);

struct HarvestOptions {
    std::string Page;         // the saved result page
    std::string Base;         // --base: the address it came from
    std::string Engine;       // --engine: whose rule --results-only applies
    bool ResultsOnly = false; // --results-only
    std::string Profiles;     // --profiles; empty: beside the engine list
    bool Json = false;        // --format json: rank, url, title and snippet of each
};

struct LearnOptions {
    std::string Engine;                  // --engine
    std::string Page;                    // --page
    std::string Base;                    // --base
    std::vector<std::string> Results;    // --result, the marked results' addresses
    std::string Next;                    // --next, the next-page link's address
    std::string Profiles;                // --profiles; empty: beside the engine list
    std::vector<std::string> OtherPages; // --other-page: the engine's pages for other phrases
};

// Prints the links a saved result page yields, one per line, as a search lists them before
// following them.
int HarvestCommand(const CommonOptions& common, const HarvestOptions& options);
// Learns an engine's result rule from marked results, prints it and saves it.
int LearnProfileCommand(const CommonOptions& common, const LearnOptions& options);
// Prints every engine's result rule: title, a tab, the rule.
int ListProfilesCommand(const CommonOptions& common, const std::string& profiles);

} // namespace vestrel
