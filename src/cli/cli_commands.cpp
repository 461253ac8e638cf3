#include "cli/cli_commands.h"

#include "cli/exit_codes.h"
#include "cli/terminal_port.h"
#include "common/ascii.h"
#include "common/completion_keys.h"
#include "common/data_folder.h"
#include "common/journal_file.h"
#include "common/line_file.h"
#include "common/lossless_utf8.h"
#include "common/program_paths.h"
#include "common/short_text.h"
#include "documents/details_file.h"
#include "documents/export_formats.h"
#include "documents/merged_export.h"
#include "documents/merged_results.h"
#include "documents/saved_search.h"
#include "engines/engine_list.h"
#include "engines/result_profiles.h"
#include "exclusions/exclusion_file.h"
#include "history/run_history.h"
#include "search/run/page_commands.h"
#include "search/run/run_report_json.h"
#include "session/session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace vestrel {
namespace {

// Lower case and without the dot, the form IsSearchFile compares against.
constexpr std::string_view kSearchSuffix = "vsrk";

// The lists the window would use, or those the command line names.
ProgramPaths PathsFor(const CommonOptions& common) {
    // The window's program file names the lists; this program lives beside it.
    ProgramPaths paths(AddTrailingBackslash(common.ProgramFolder) + "Vestrel");
    // An empty name keeps the path derived from the program's folder.
    if (!common.EngineList.empty()) {
        paths.UseEngineList(common.EngineList);
    }
    if (!common.ExclusionList.empty()) {
        paths.UseExclusionList(common.ExclusionList);
    }
    return paths;
}

// The core's session for one command, shown on standard error.
class ShownSession {
public:
    explicit ShownSession(const CommonOptions& common)
        : port_(TerminalPort::StyleFor(stderr, common.Quiet), stderr),
          session_(port_, keys_, PathsFor(common)) {
        session_.Apply(common.Settings);
        port_.SetStop([this] { session_.RequestStop(); });
        port_.SetContext({{}, [this] { return session_.Rows().Count(); }, {}});
        session_.SetHistory(HistoryFile(common));
        // Checks are remembered in the history file also when the run is not recorded in it.
        session_.SetCheckHistory(common.History.empty() ? DefaultHistoryPath() : common.History);
        // Told once, as it happens; the rows go to the output all the same.
        session_.SetHistoryNotice([this](const std::string& problem) {
            port_.Finish();
            std::fprintf(stderr, "vestrel-cli: %s; the rows are written as ever\n",
                         problem.c_str());
        });
    }

    Session& Core() { return session_; }
    TerminalPort& Port() { return port_; }

    // The exit status of a finished pass: Ctrl-C wins, then any row that failed.
    int Outcome(bool rowsCanFail) {
        port_.Conclude();
        if (Interrupted()) {
            return InterruptedExit();
        }
        // A search without --verify passes false, as its rows have not been tested and the marks
        // say nothing about the run.
        if (rowsCanFail) {
            const auto& rows = session_.Rows().Rows();
            // One failed row is enough: 99 passed and 1 failed still gives kExitSomeFailed.
            const bool failed = std::any_of(rows.begin(), rows.end(), [](const ResultRow& row) {
                return row.Status == kStatusFailed;
            });
            if (failed) {
                return kExitSomeFailed;
            }
        }
        return kExitDone;
    }

private:
    // The order of these members matters: session_ is constructed from port_ and keys_, so both
    // must be declared before it, and it is destroyed before them.
    TerminalPort port_;
    NoCompletionKeys keys_;
    Session session_;
};

bool IsSearchFile(const std::string& path) {
    // The folder part is cut off first so that a dot in a folder name is not taken for the suffix:
    // "runs.vsrk/list" leaves "list", which has no dot, and is no search file, while "a.b.VSRK" is
    // one.
    const std::string name = FileNamePart(path);
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && AsciiLower(name.substr(dot + 1)) == kSearchSuffix;
}

// The output's format, checked before any work is done. nullptr for a saved search.
const ExportFormat* OutputFormat(const std::string& path, bool searchFileAllowed) {
    // When saved searches are not allowed, a .vsrk name falls through to the export formats like
    // any other suffix.
    if (searchFileAllowed && IsSearchFile(path)) {
        return nullptr;
    }
    if (const ExportFormat* format = FormatForPath(path)) {
        return format;
    }
    // Builds the list for the message. With formats html and csv it reads ".vsrk, .html, .csv"
    // when a saved search is allowed and ".html, .csv" when not, since the separator is left out
    // while the list is empty.
    std::string known = searchFileAllowed ? ".vsrk" : "";
    for (const ExportFormat& format : ExportFormats()) {
        known += (known.empty() ? "." : ", .") + std::string(format.Suffix);
    }
    throw UsageError("cannot tell the format of " + path + " from its suffix (one of " + known +
                     ")");
}

// Writes the rows where the output names, in its format: a saved search with the document's
// header, an export with its keywords, or TSV on standard output when no file is named.
// The rows go out from the list itself, line by line: no copy of them, no whole file held; their
// details beside them.
void WriteRows(ShownSession& session, const SearchDocument& header, const std::string& output) {
    const ResultList& list = session.Core().Rows();
    const std::vector<ResultRow>& rows = list.Rows();
    const DetailsLookup details = [&list](size_t row) { return list.DetailsAt(row); };
    if (output.empty()) {
        ExportToStream(stdout, *FormatForSuffix("tsv"), header.Keywords, rows, details);
        return;
    }
    if (const ExportFormat* format = OutputFormat(output, true)) {
        ExportRows(output, *format, header.Keywords, rows, session.Port(), details);
        return;
    }
    WriteSearchFile(output, header, rows);
    // The details beside it; a details file of rows no longer there goes.
    WriteDetailsFile(output, list);
}

// A saved search read whole; one that stops early is an error, so nothing is written back
// over a file that was not understood. `details` gets its rows' details, when it has them.
// They are kept by the row's position, as the reader fills them.
SearchDocument ReadWholeSearch(const std::string& path, ResultDetailsStore& details) {
    SearchWithDetails read = ReadSearchWithDetails(path);
    read.Reading.ThrowIfFailed();
    details = std::move(read.Details);
    return std::move(read.Reading.Document);
}

// The engine list's ticks for the titles asked for (letter case ignored); every title must
// name an engine.
std::vector<bool> TicksFor(const std::vector<SearchEngine>& engines,
                           const std::vector<std::string>& titles) {
    // One flag per engine, in list order, so the result fits only the list it was made from.
    std::vector<bool> ticked(engines.size(), false);
    for (const std::string& title : titles) {
        bool found = false;
        // The loop does not stop at the first match, so engines sharing a title are all ticked.
        // Naming a title twice changes nothing.
        for (size_t i = 0; i < engines.size(); ++i) {
            if (AsciiLower(engines[i].Title) == AsciiLower(title)) {
                ticked[i] = true;
                found = true;
            }
        }
        if (!found) {
            throw UsageError("no engine named " + title + " in the engine list");
        }
    }
    return ticked;
}

// The keywords line of a search's saved file or export: the phrase, or the phrases joined.
std::string KeywordsOf(const std::vector<std::string>& phrases) {
    std::string keywords;
    for (const std::string& phrase : phrases) {
        // The phrases "red fox" and "owl" give "red fox, owl"; no phrases give an empty line.
        keywords += (keywords.empty() ? "" : ", ") + phrase;
    }
    return keywords;
}

std::string ProfilesFile(const CommonOptions& common, const std::string& named) {
    // The default is derived from the engine list in use, so --engines moves the rules file along
    // with it unless --profiles names one.
    return named.empty() ? ProfilesPath(PathsFor(common).EngineListPath()) : named;
}

void PrintLine(std::FILE* out, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
}

// A search to standard output runs without a journal where none can be kept: said once.
void NoJournalWarning(const std::string& why) {
    PrintLine(stderr, "vestrel-cli: cannot keep a journal: " + ShortText(why) +
                          "; the run cannot be resumed");
}

// The journal of a search to standard output, in the user's data folder: named by what the run
// is asked, so that the same command finds it again. Empty, with a warning, when no data folder
// can be named or its journals folder takes no file (a read-only data folder).
std::string DataFolderJournal(const CommonOptions& common, const SearchArguments& options) {
    const std::string folder = UserDataFolder();
    if (folder.empty()) {
        NoJournalWarning("neither XDG_DATA_HOME nor HOME names a data folder");
        return {};
    }
    std::error_code failed;
    std::string key = std::filesystem::absolute(common.ProgramFolder, failed).string();
    for (const std::string& part : {common.EngineList, common.ExclusionList, options.PhraseFile}) {
        key += '\n' + (part.empty() ? part : std::filesystem::absolute(part, failed).string());
    }
    for (const std::string& phrase : options.Phrases) {
        key += "\nphrase " + phrase;
    }
    for (const std::string& engine : options.Engines) {
        key += "\nengine " + AsciiLower(engine);
    }
    key += "\n" + std::to_string(options.Whole) + std::to_string(options.Verify) +
           std::to_string(common.Settings.ResultsOnly) +
           std::to_string(common.Settings.ResultPages);
    char name[32];
    std::snprintf(name, sizeof name, "search-%08x.journal", JournalCheckSum(key));
    const std::string journals = AddTrailingBackslash(folder) + "journals";
    failed.clear();
    std::filesystem::create_directories(journals, failed);
    if (failed) {
        NoJournalWarning(journals + ": " + failed.message());
        return {};
    }
    // A file made and removed at once tells whether the folder takes one, without touching a
    // journal that may be there.
    std::string probe = AddTrailingBackslash(journals) + ".probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        NoJournalWarning(journals + ": " + std::strerror(errno));
        return {};
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return AddTrailingBackslash(journals) + name;
}

// The journal a run keeps: the one named, else one beside the file the command writes.
JournalChoice JournalFor(const std::string& named, const std::string& written, bool resume) {
    JournalChoice choice{named.empty() && !written.empty() ? written + ".journal" : named, resume};
    std::error_code ignored;
    if (resume && !choice.Path.empty() && !std::filesystem::exists(choice.Path, ignored)) {
        PrintLine(stderr, "vestrel-cli: no journal at " + ShortText(choice.Path) +
                              "; the run starts from the beginning");
    }
    return choice;
}

// A cut run's journal in the way of a new run: the message says how to go on.
template <class Run> void WithJournal(Run&& run) {
    try {
        run();
    } catch (const CutRunError& cut) {
        throw Error(std::string(cut.what()) + " (--resume goes on with it)");
    }
}

// The problem with the journal, once, as it happens: the run goes on.
void ShowJournalProblems(ShownSession& session) {
    TerminalPort& port = session.Port();
    session.Core().SetJournalNotice([&port](const std::string& problem) {
        port.Finish();
        PrintLine(stderr, "vestrel-cli: " + ShortText(problem) +
                              "; the run goes on, but can no longer be "
                              "resumed");
    });
}

} // namespace

void CheckOutputFormat(const std::string& path) {
    OutputFormat(path, true);
}

std::string HistoryFile(const CommonOptions& common) {
    if (common.NoHistory) {
        return {};
    }
    return common.History.empty() ? DefaultHistoryPath() : common.History;
}

int SearchCommand(const CommonOptions& common, const SearchArguments& options) {
    // A saved search holds each phrase and the phrase file's name on one line of its own.
    for (const std::string& phrase : options.Phrases) {
        if (HasLineBreak(phrase)) {
            throw UsageError("a phrase cannot hold a line break");
        }
    }
    if (HasLineBreak(options.PhraseFile)) {
        throw UsageError("the name of a phrase file cannot hold a line break");
    }
    if (!options.Output.empty()) {
        OutputFormat(options.Output, true);
    }
    ShownSession session(common);
    Session& core = session.Core();
    session.Port().SetContext({[&core] { return core.CurrentEngine(); },
                               [&core] { return core.Rows().Count(); },
                               [&core] { return core.Progress(); }});

    SearchRequest request;
    // The single search's box: it quotes the phrase in both modes, where the other box alone
    // would not.
    request.Whole1 = options.Whole;
    request.AutoVerify = options.Verify;
    if (!options.Engines.empty()) {
        request.Ticked = TicksFor(ReadEngineList(core.Paths().EngineListPath()), options.Engines);
    }
    if (!options.NoJournal) {
        request.Journal = JournalFor(options.Journal.empty() && options.Output.empty()
                                         ? DataFolderJournal(common, options)
                                         : options.Journal,
                                     options.Output, options.Resume);
    }
    ShowJournalProblems(session);
    SearchDocument document;
    document.Whole = options.Whole;
    document.AutoVerify = options.Verify;
    WithJournal([&] {
        if (!options.PhraseFile.empty()) {
            request.MultiMode = true;
            request.PhraseFile = options.PhraseFile;
            document.PhraseFile = options.PhraseFile;
            document.Single = false;
            core.RunSearch(request);
        } else {
            document.Keywords = KeywordsOf(options.Phrases);
            core.RunSearch(options.Phrases, request);
        }
    });
    session.Port().ShowPhraseDone(core.LastProgress());
    int outcome = session.Outcome(options.Verify);
    const RunReport& report = core.LastRun();
    if (outcome != InterruptedExit() && report.AnyEngineFailed()) {
        outcome = kExitEnginesFailed;
    }
    // What became of each engine, one line each; every engine and phrase is in --report.
    if (!common.Quiet) {
        for (const std::string& line : report.EngineSummaries()) {
            PrintLine(stderr, ShortText(line));
        }
        if (common.Settings.RememberCheckHours > 0) {
            PrintLine(stderr, SavedChecksWords(report.Saved()));
        }
    }
    if (!options.Report.empty()) {
        WriteRunReport(options.Report, report);
    }
    WriteRows(session, document, options.Output);
    // Written: the rows no longer need the journal, whether the run ended or was stopped.
    core.SetJournalAside();
    return outcome;
}

int VerifyCommand(const CommonOptions& common, const PassArguments& options) {
    const std::string target = options.Output.empty() ? options.SearchFile : options.Output;
    OutputFormat(target, true);
    ResultDetailsStore details;
    SearchDocument document = ReadWholeSearch(options.SearchFile, details);
    ShownSession session(common);
    session.Core().Rows().AppendRows(std::move(document.Rows), std::move(details));
    ShowJournalProblems(session);
    WithJournal(
        [&] { session.Core().VerifyRows(JournalFor(options.Journal, target, options.Resume)); });
    const int outcome = session.Outcome(true);
    if (!common.Quiet && common.Settings.RememberCheckHours > 0) {
        PrintLine(stderr, SavedChecksWords(session.Core().LastSavedChecks()));
    }
    WriteRows(session, document, target);
    session.Core().SetJournalAside();
    return outcome;
}

int GetAllCommand(const CommonOptions& common, const PassArguments& options) {
    if (!options.Output.empty()) {
        OutputFormat(options.Output, true);
    }
    ResultDetailsStore details;
    SearchDocument document = ReadWholeSearch(options.SearchFile, details);
    ShownSession session(common);
    session.Core().Rows().AppendRows(std::move(document.Rows), std::move(details));
    ShowJournalProblems(session);
    WithJournal([&] {
        session.Core().DownloadRows(
            options.Folder, JournalFor(options.Journal,
                                       options.Output.empty() ? options.SearchFile : options.Output,
                                       options.Resume));
    });
    const int outcome = session.Outcome(true);
    if (!options.Output.empty()) {
        WriteRows(session, document, options.Output);
    }
    // Without an output the pages in the folder are what the run made: once it has ended, or
    // was stopped, the journal is not needed.
    session.Core().SetJournalAside();
    return outcome;
}

int ExportCommand(const CommonOptions& common, const std::string& searchFile,
                  const std::string& output, ExportView view) {
    const ExportFormat* format = OutputFormat(output, false);
    if (view != ExportView::Rows && format->Suffix == "html") {
        throw UsageError(kViewFormats);
    }
    ResultDetailsStore details;
    SearchDocument document = ReadWholeSearch(searchFile, details);
    if (view != ExportView::Rows) {
        // The details are keyed by the row's position, and read there one row at a time.
        const std::vector<MergedResult> merged =
            MergeResults(document.Rows, details, [](size_t row) { return RowId(row); });
        WriteLines(output, view == ExportView::Merged
                               ? MergedViewLines(*format, merged)
                               : DomainViewLines(*format, merged, GroupByDomain(merged)));
        return kExitDone;
    }
    TerminalPort port(TerminalPort::StyleFor(stderr, common.Quiet), stderr);
    ExportRows(output, *format, document.Keywords, document.Rows, port,
               [&details](size_t row) { return details.Get(row); });
    return Interrupted() ? InterruptedExit() : kExitDone;
}

int HarvestCommand(const CommonOptions& common, const HarvestOptions& options) {
    PageHarvestOptions harvest;
    harvest.Base = options.Base;
    harvest.EngineTitle = options.Engine;
    harvest.ResultsOnly = options.ResultsOnly;
    harvest.ProfilesPath = ProfilesFile(common, options.Profiles);
    harvest.ExclusionPath = PathsFor(common).ExclusionPath();
    const PageHarvestResult result = HarvestPageFile(options.Page, harvest);
    if (options.Json) {
        // One object a line, as the JSON export writes its rows.
        PrintLine(stdout, "[");
        for (std::size_t k = 0; k < result.Links.size(); ++k) {
            nlohmann::ordered_json object;
            object["rank"] = result.Results[k].Rank;
            object["url"] = ToLosslessUtf8(result.Links[k]);
            object["title"] = ToLosslessUtf8(result.Results[k].Title);
            object["snippet"] = ToLosslessUtf8(result.Results[k].Snippet);
            PrintLine(stdout, object.dump() + (k + 1 < result.Links.size() ? "," : ""));
        }
        PrintLine(stdout, "]");
    } else {
        for (const std::string& link : result.Links) {
            PrintLine(stdout, link);
        }
    }
    if (!common.Quiet && options.ResultsOnly && !result.RuleApplied) {
        PrintLine(stderr, result.RuleProblem.empty()
                              ? "No result rule for " + options.Engine + ": every link listed"
                              : result.RuleProblem);
    }
    return kExitDone;
}

int LearnProfileCommand(const CommonOptions& common, const LearnOptions& options) {
    const LearnedProfile learned =
        LearnProfile(options.Page, options.Base, options.Results, options.Engine,
                     ProfilesFile(common, options.Profiles), options.Next, options.OtherPages);
    for (const std::string& address : learned.Unfound) {
        PrintLine(stderr, "vestrel-cli: not a link of the page: " + address);
    }
    int exit = kExitDone;
    if (!options.Results.empty()) {
        if (learned.Rule.empty()) {
            PrintLine(stderr, "vestrel-cli: no rule learned: " + learned.RuleProblem);
            exit = kExitSomeFailed;
        } else {
            // As the profile line holds it before its next-page rule.
            PrintLine(stdout, learned.Block.empty() ? learned.Rule
                                                    : learned.Rule + " ; block " + learned.Block);
        }
    }
    if (!options.Next.empty()) {
        if (learned.Next.empty()) {
            PrintLine(stderr, "vestrel-cli: no next-page rule learned: " + learned.NextProblem);
            exit = kExitSomeFailed;
        } else {
            PrintLine(stdout, "next " + learned.Next);
        }
    }
    return exit;
}

int ListProfilesCommand(const CommonOptions& common, const std::string& profiles) {
    for (const EngineProfile& profile : ListProfiles(ProfilesFile(common, profiles))) {
        PrintLine(stdout, profile.Title + "\t" + profile.Rule);
    }
    return kExitDone;
}

int EnginesCommand(const CommonOptions& common, const std::string& importFile) {
    const ProgramPaths paths = PathsFor(common);
    // Both a bare "engines" and "engines list" arrive with an empty name and print the titles.
    if (!importFile.empty()) {
        TerminalPort port(TerminalPort::StyleFor(stderr, common.Quiet), stderr);
        ImportEngines(port, paths.EngineListPath(), importFile);
        return kExitDone;
    }
    for (const std::string& title : LoadEngineList(paths.EngineListPath())) {
        std::printf("%s\n", title.c_str());
    }
    return kExitDone;
}

int ExcludeCommand(const CommonOptions& common, const std::string& entry, bool add) {
    const ProgramPaths paths = PathsFor(common);
    // `add` alone picks the branch; `entry` is not read when listing.
    if (add) {
        // The list is printed and kept a line per entry, so a break inside one would split it.
        if (HasLineBreak(entry)) {
            throw UsageError("an exclusion entry cannot hold a line break");
        }
        AppendExclusion(paths.ExclusionPath(), entry);
        return kExitDone;
    }
    for (const std::string& line : LoadExclusions(paths.ExclusionPath())) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    return kExitDone;
}

} // namespace vestrel
