// vestrel-cli: the search, the passes over saved searches and the lists, from a terminal.
#include "cli/cli_commands.h"
#include "cli/exit_codes.h"
#include "cli/history_commands.h"
#include "cli/interrupt.h"
#include "common/errors.h"
#include "common/program_paths.h"
#include "common/short_text.h"
#include "web/proxy.h"
#include "web/proxy_pool.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

namespace {

// The folder of this program as the system names it; the lists live there.
std::string ProgramFolder(const char* argv0) {
    // The link gives the real path of the running program, however it was started. The error_code
    // overloads keep a failure from throwing, since this runs before main has any handler.
    std::error_code failed;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        // Without the link, the name the program was started by is resolved against the current
        // folder.
        self = std::filesystem::absolute(argv0, failed);
    }
    return self.parent_path().string();
}

// " (1-64)": the values an option takes.
std::string RangeWords(const vestrel::SettingRange& range) {
    // Appended to help texts from the same range the option's check uses, so the help and the
    // accepted values cannot drift apart.
    return " (" + std::to_string(range.Low) + "-" + std::to_string(range.High) + ")";
}

// The proxy the option names; a password for its user may come from the environment, where no
// other user of the machine can read it off the command line.
vestrel::ProxySetting ProxyOption(const std::string& value) {
    using vestrel::ProxyMode;
    // The two words are tested before the value is treated as an address; the option's check has
    // let through only them and addresses without a problem.
    if (value == "system") {
        return {ProxyMode::System, {}, {}, {}};
    }
    if (value == "none") {
        return {ProxyMode::None, {}, {}, {}};
    }
    std::string address = value;
    // The environment is read only when the address has a user and no password, so a password
    // written in the address wins over the variable.
    if (vestrel::ProxyNamesUser(address) && vestrel::SplitProxyPassword(address).Password.empty()) {
        const char* password = std::getenv("VESTREL_PROXY_PASSWORD");
        // An empty variable counts as unset: going on would send the user's name with an empty
        // password.
        if (password == nullptr || *password == '\0') {
            throw vestrel::UsageError("the proxy address names a user but no password: give it in "
                                      "the address or in VESTREL_PROXY_PASSWORD");
        }
        address = vestrel::WithProxyPassword(address, password);
    }
    return {ProxyMode::Manual, address, {}, {}};
}

// A password the address's user needs and the address does not hold comes from the environment.
std::string WithEnvironmentPassword(const std::string& address) {
    // An address without a user, or with its own password, is returned untouched, so a list may
    // mix proxies that need the variable with others that do not. Those that need it all get the
    // same password.
    if (!vestrel::ProxyNamesUser(address) ||
        !vestrel::SplitProxyPassword(address).Password.empty()) {
        return address;
    }
    const char* password = std::getenv("VESTREL_PROXY_PASSWORD");
    if (password == nullptr || *password == '\0') {
        // Unlike ProxyOption's message this one names the address, because a list holds several.
        // It is reached only when the address has no password, so none is printed.
        throw vestrel::UsageError("the proxy address " + address +
                                  " names a user but no password: give it in the address or in "
                                  "VESTREL_PROXY_PASSWORD");
    }
    return vestrel::WithProxyPassword(address, password);
}

// The proxies of a list file, every one of them usable.
vestrel::ProxySetting ProxyListOption(const std::string& path) {
    // One bad line refuses the whole list, and only the first problem is reported. An empty list
    // is an error too, so a run never starts in List mode without a proxy.
    std::vector<std::string> problems;
    std::vector<std::string> addresses = vestrel::ReadProxyList(path, problems);
    if (!problems.empty()) {
        throw vestrel::UsageError(path + ", " + problems.front());
    }
    if (addresses.empty()) {
        throw vestrel::UsageError(path + " names no proxy");
    }
    // Passwords are filled in before the setting is built, so a missing one stops the program
    // before any request is sent.
    for (std::string& address : addresses) {
        address = WithEnvironmentPassword(address);
    }
    vestrel::ProxySetting setting;
    setting.Mode = vestrel::ProxyMode::List;
    setting.ListFile = path;
    setting.List = std::move(addresses);
    return setting;
}

// Why a file named on the command line cannot be read; empty when it can.
std::string ReadableFileProblem(const std::string& path) {
    // Used as an option check, where CLI11 takes an empty string as success and other text as the
    // error. The regular-file test comes first because opening a folder for reading can succeed on
    // Linux.
    std::error_code failed;
    if (!std::filesystem::is_regular_file(path, failed)) {
        return std::filesystem::exists(path, failed) ? path + " is not a file"
                                                     : "Cannot open file " + path;
    }
    // Opening the file is the real test of permission; existence alone would let an unreadable
    // file pass.
    return std::ifstream(path, std::ios::binary).is_open() ? std::string()
                                                           : "Cannot open file " + path;
}

// Messages go to standard error, so they never mix with rows, links or JSON on standard output.
void ReportError(const std::string& message) {
    std::fprintf(stderr, "vestrel-cli: %s\n", vestrel::ShortText(message).c_str());
}

} // namespace

// Declares the options, each bound to a local variable, then parses, settles the proxy and runs
// the chosen command. The callbacks and the stored command hold references to these locals, so the
// variables must outlive the call of command near the end. Errors are turned into exit statuses
// here and nowhere deeper.
int main(int argc, char* argv[]) {
    using namespace vestrel;

    CLI::App app{"Vestrel from the command line: search engines for phrases, verify and download "
                 "the links found, export them.",
                 "vestrel-cli"};
    app.set_version_flag("--version", std::string("vestrel-cli ") + VESTREL_VERSION);
    // Exactly one command must be given. Together with the callbacks below this ensures that
    // command is set whenever parsing returns normally.
    app.require_subcommand(1);
    // Lets the common options stand after the command, as in "search cats --quiet". Subcommands
    // inherit the setting when they are created, so it has to come before the first
    // add_subcommand.
    app.fallthrough();

    CommonOptions common;
    common.ProgramFolder = ProgramFolder(argv[0]);
    app.add_option("--engines", common.EngineList,
                   "The engine list to use instead of the program folder's")
        ->type_name("FILE");
    app.add_option("--exclude", common.ExclusionList,
                   "The exclusion list to use instead of the program folder's")
        ->type_name("FILE");
    // An alias, not a copy: options bound to settings write straight into common, which each
    // command receives.
    RunSettings& settings = common.Settings;
    // The help shows the default that the variable holds when capture_default_str runs, so
    // defaults must be in place before an option is added.
    app.add_option("--parallel", settings.ParallelRequests,
                   "Requests in flight at once" + RangeWords(kParallelRange))
        ->check(CLI::Range(kParallelRange.Low, kParallelRange.High))
        ->capture_default_str();
    app.add_option("--per-host", settings.PerHost,
                   "Requests in flight to one host" + RangeWords(kPerHostRange))
        ->check(CLI::Range(kPerHostRange.Low, kPerHostRange.High))
        ->capture_default_str();
    app.add_option("--user-agent", settings.UserAgent, "The User-Agent every request sends")
        ->type_name("TEXT");
    app.add_option("--time-limit", settings.TimeLimitMinutes,
                   "Minutes a result page or a Get All download may take")
        ->check(CLI::Range(kTimeLimitRange.Low, kTimeLimitRange.High))
        ->capture_default_str();
    app.add_option("--size-limit", settings.SizeLimitMegabytes,
                   "Megabytes a result page or a Get All download may have")
        ->check(CLI::Range(kSizeLimitRange.Low, kSizeLimitRange.High))
        ->capture_default_str();
    // Kept as text while parsing and turned into a ProxySetting afterwards, because that step may
    // read the environment and throw errors of its own.
    std::string proxy = "system";
    CLI::Option* proxyOption =
        app.add_option(
               "--proxy", proxy,
               "Where every request goes through: system (the proxy environment variables), "
               "none, or a proxy address (http://, https://, socks5://, socks5h://; a "
               "password not in it is taken from VESTREL_PROXY_PASSWORD)")
            ->type_name("URL|system|none")
            ->check([](const std::string& value) {
                // Only the form of the address is judged here; a missing password is found later
                // by ProxyOption. The default "system" is not a given option, so it does not clash
                // with --proxy-list.
                return value == "system" || value == "none" ? std::string()
                                                            : ProxyAddressProblem(value);
            })
            ->capture_default_str();
    std::string proxyList;
    app.add_option("--proxy-list", proxyList,
                   "A file of proxy addresses, one a line, that requests are spread over: each "
                   "engine is paced per proxy, and a proxy that fails is set aside a while "
                   "(passwords not in the file are taken from VESTREL_PROXY_PASSWORD)")
        ->type_name("FILE")
        ->check(CLI::ExistingFile)
        ->excludes(proxyOption);
    // Uses ReadableFileProblem where --proxy-list uses ExistingFile: a certificate file without
    // read permission is thus refused during parsing and not at the first HTTPS request.
    app.add_option("--ca-file", settings.CaFile,
                   "A file of CA certificates (PEM) that HTTPS servers must be signed by, instead "
                   "of the system's (default: the file CURL_CA_BUNDLE or SSL_CERT_FILE names, "
                   "else the system's)")
        ->type_name("FILE")
        ->check(ReadableFileProblem);
    // IsMember limits this to two words, so the later comparison with "browser" can take
    // everything else as classic.
    std::string requestStyle = "classic";
    app.add_option("--request-style", requestStyle,
                   "How requests are written: classic (the program's own HTTP/1.0 request) or "
                   "browser (HTTP/2 or HTTP/1.1, kept connections, compression, a current "
                   "browser's headers and each engine's cookies)")
        ->check(CLI::IsMember({"classic", "browser"}))
        ->capture_default_str();
    app.add_flag("--keep-cookies", settings.KeepCookies,
                 "Keep the engines' cookies of the browser style between runs, in the user's data "
                 "folder (engine-cookies.txt, readable by the user alone)");
    app.add_flag("-q,--quiet", common.Quiet, "No progress on standard error");
    app.add_option("--history", common.History,
                   "The run history to record in and read (default: history.sqlite in the "
                   "user's data folder)")
        ->type_name("FILE");
    // These helpers add the same option to several commands. The commands may share one variable
    // because only one of them runs in a process.
    const auto addNoHistory = [&common](CLI::App* cmd, const char* words) {
        cmd->add_flag("--no-history", common.NoHistory, words);
    };
    // Given to search and verify only; get-all has no such option, so its RememberCheckHours keeps
    // the default.
    const auto addRememberChecks = [&settings](CLI::App* cmd) {
        cmd->add_option("--remember-checks", settings.RememberCheckHours,
                        "Use a redirect probe's or a verification's answer kept in the run "
                        "history if younger than HOURS, instead of asking again; errors are "
                        "always asked again (0: ask every link)" +
                            RangeWords(kRememberChecksRange))
            ->type_name("HOURS")
            ->check(CLI::Range(kRememberChecksRange.Low, kRememberChecksRange.High))
            ->capture_default_str();
    };

    // Filled by the callback of the parsed command and called only after parsing has ended, so no
    // command starts while later arguments could still be refused.
    std::function<int()> command;

    SearchArguments search;
    CLI::App* searchCmd = app.add_subcommand("search", "Search the engines for phrases");
    auto* phrases = searchCmd->add_option("phrases", search.Phrases, "The phrases to search for");
    auto* phraseFile =
        searchCmd->add_option("--phrases", search.PhraseFile, "A file of phrases, one per line");
    phraseFile->type_name("FILE")->excludes(phrases);
    phrases->excludes(phraseFile);
    // A vector option would otherwise take all the words that follow it. With one value each time,
    // "--engine A cats" gives engine A and the phrase cats, not two engines.
    searchCmd
        ->add_option("--engine", search.Engines,
                     "An engine to ask, by title (repeat for more; default: every engine)")
        ->type_name("TITLE")
        ->allow_extra_args(false);
    searchCmd->add_flag("--whole", search.Whole, "Search each phrase as a whole");
    searchCmd->add_flag("--verify", search.Verify, "Verify every link found");
    searchCmd->add_flag("--results-only", settings.ResultsOnly,
                        "List only the links each engine's result rule keeps");
    // A double, with the range's bounds cast to double as well, so that fractions such as 2.5 are
    // accepted.
    double pauseSeconds = kEnginePauseRange.Default;
    searchCmd
        ->add_option("--engine-pause", pauseSeconds,
                     "Seconds between two queries to one engine, varied by a quarter" +
                         RangeWords(kEnginePauseRange))
        ->check(CLI::Range(double(kEnginePauseRange.Low), double(kEnginePauseRange.High)))
        ->capture_default_str();
    searchCmd
        ->add_option("--pages", settings.ResultPages,
                     "Result pages to read per engine and phrase" + RangeWords(kResultPagesRange))
        ->check(CLI::Range(kResultPagesRange.Low, kResultPagesRange.High))
        ->capture_default_str();
    searchCmd
        ->add_option("--report", search.Report,
                     "Write what became of every engine for every phrase here, as JSON")
        ->type_name("FILE.json");
    searchCmd
        ->add_option("-o,--output", search.Output,
                     "Write the rows here (.vsrk, .html, .csv, .json, .tsv); "
                     "default: TSV on standard output")
        ->type_name("FILE");
    searchCmd
        ->add_option("--journal", search.Journal,
                     "Keep the run's journal here (default: beside -o's file, or in the user's "
                     "data folder)")
        ->type_name("FILE");
    searchCmd->add_flag("--resume", search.Resume,
                        "Go on with the search a cut run of the same command left in its journal");
    searchCmd->add_flag(
        "--no-journal", search.NoJournal,
        "Keep no journal (where the data folder is read-only); the run cannot be resumed");
    addNoHistory(searchCmd, "Do not record this search in the run history");
    addRememberChecks(searchCmd);
    // Runs once the search's options are stored, for the rules that concern several options
    // together. A ValidationError is a ParseError, so it is reported with the usage status like
    // any other bad command line.
    searchCmd->callback([&] {
        if (search.Phrases.empty() && search.PhraseFile.empty()) {
            throw CLI::ValidationError("search", "give one or more phrases or --phrases FILE");
        }
        // Resuming needs a journal to read and --journal names one to keep, so either contradicts
        // --no-journal.
        if (search.NoJournal && (search.Resume || !search.Journal.empty())) {
            throw CLI::ValidationError("--no-journal", "keeps no journal to name or resume");
        }
        // The cast cuts off the fraction, so half a millisecond is added to round: 1.0006 seconds
        // is 1000.6, plus 0.5 is 1101.1 less 100, stored as 1001 ms.
        settings.EnginePause =
            std::chrono::milliseconds(static_cast<long long>(pauseSeconds * 1000.0 + 0.5));
        command = [&] { return SearchCommand(common, search); };
    });

    std::string searchFile;
    std::string output;
    // Shared by verify and get-all, which bind their arguments to the same fields; Folder is
    // filled by get-all alone.
    PassArguments pass;
    // A pass keeps a journal as a search does, and goes on with a cut one.
    const auto addJournalOptions = [&pass](CLI::App* cmd) {
        cmd->add_option("--journal", pass.Journal,
                        "Keep the run's journal here (default: beside the file it writes)")
            ->type_name("FILE");
        cmd->add_flag("--resume", pass.Resume,
                      "Go on with the pass a cut run left in its journal: rows it marked keep "
                      "their status, the rest are asked");
    };
    CLI::App* verifyCmd =
        app.add_subcommand("verify", "Verify the links of a saved search and write the statuses "
                                     "back (or to -o)");
    verifyCmd->add_option("file", pass.SearchFile, "The saved search (.vsrk)")->required();
    verifyCmd
        ->add_option("-o,--output", pass.Output,
                     "Write the rows here instead (.vsrk, .html, .csv, .json, .tsv)")
        ->type_name("FILE");
    addJournalOptions(verifyCmd);
    addNoHistory(verifyCmd, "Do not record the statuses in the run history");
    addRememberChecks(verifyCmd);
    verifyCmd->callback([&] { command = [&] { return VerifyCommand(common, pass); }; });

    CLI::App* getAllCmd =
        app.add_subcommand("get-all", "Save the page behind every link of a saved search");
    getAllCmd->add_option("file", pass.SearchFile, "The saved search (.vsrk)")->required();
    getAllCmd->add_option("folder", pass.Folder, "The folder the pages go to")->required();
    getAllCmd
        ->add_option("-o,--output", pass.Output,
                     "Also write the marked rows here (.vsrk, .html, .csv, .json, .tsv)")
        ->type_name("FILE");
    addJournalOptions(getAllCmd);
    addNoHistory(getAllCmd, "Do not record the statuses in the run history");
    getAllCmd->callback([&] { command = [&] { return GetAllCommand(common, pass); }; });

    CLI::App* exportCmd = app.add_subcommand("export", "Export a saved search's rows");
    exportCmd->add_option("file", searchFile, "The saved search (.vsrk)")->required();
    exportCmd->add_option("output", output, "The export (.html, .csv, .json, .tsv)")->required();
    // The two flags exclude each other, so at most one is true when the callback picks the view.
    bool merged = false;
    bool byDomain = false;
    auto* mergedFlag = exportCmd->add_flag(
        "--merged", merged, "One line per distinct result: the engines that found it, its score");
    exportCmd
        ->add_flag("--by-domain", byDomain,
                   "One line per registrable domain: its results and engines")
        ->excludes(mergedFlag);
    exportCmd->callback([&] {
        const ExportView view = merged     ? ExportView::Merged
                                : byDomain ? ExportView::ByDomain
                                           : ExportView::Rows;
        // view is captured by value because it is a local of the callback and is gone when the
        // command runs; the rest are locals of main and may be references.
        command = [&searchFile, &output, &common, view] {
            return ExportCommand(common, searchFile, output, view);
        };
    });

    // These options are harvest's own: its --results-only sets harvest.ResultsOnly, not the
    // setting that search's flag of the same name changes.
    HarvestOptions harvest;
    CLI::App* harvestCmd =
        app.add_subcommand("harvest", "Print the links a saved result page yields, one per line");
    harvestCmd->add_option("page", harvest.Page, "The saved result page")->required();
    harvestCmd->add_option("--base", harvest.Base, "The address the page came from")
        ->type_name("URL")
        ->required();
    harvestCmd->add_option("--engine", harvest.Engine, "The engine whose rule applies")
        ->type_name("TITLE");
    harvestCmd->add_flag("--results-only", harvest.ResultsOnly,
                         "Only the links the engine's result rule keeps");
    harvestCmd
        ->add_option("--profiles", harvest.Profiles,
                     "The result rules file (default: profiles.lst beside the engines)")
        ->type_name("FILE");
    std::string harvestFormat = "lines";
    harvestCmd
        ->add_option("--format", harvestFormat,
                     "lines (the default: one link a line) or json (rank, url, title, snippet)")
        ->check(CLI::IsMember({"lines", "json"}))
        ->type_name("FORMAT");
    // A result rule belongs to an engine, so filtering by one needs the engine's title. The format
    // word is reduced to a flag here, after IsMember has limited it to lines or json.
    harvestCmd->callback([&] {
        if (harvest.ResultsOnly && harvest.Engine.empty()) {
            throw CLI::ValidationError("--results-only", "needs --engine TITLE");
        }
        harvest.Json = harvestFormat == "json";
        command = [&] { return HarvestCommand(common, harvest); };
    });

    LearnOptions learn;
    std::string profilesFile;
    CLI::App* profileCmd = app.add_subcommand("profile", "The engines' result rules");
    // At most one subcommand: plain "profile" is allowed and lists the rules, as "profile list"
    // does.
    profileCmd->require_subcommand(0, 1);
    CLI::App* profileList = profileCmd->add_subcommand("list", "Print every engine's rule");
    profileList->add_option("--profiles", profilesFile, "The result rules file")->type_name("FILE");
    CLI::App* learnCmd = profileCmd->add_subcommand(
        "learn", "Learn an engine's rule from results marked on its page, print and save it");
    learnCmd->add_option("--engine", learn.Engine, "The engine")->type_name("TITLE")->required();
    learnCmd->add_option("--page", learn.Page, "The saved result page")
        ->type_name("FILE")
        ->required();
    learnCmd->add_option("--base", learn.Base, "The address the page came from")
        ->type_name("URL")
        ->required();
    // One address per --result, so the option is repeated for each result and does not swallow the
    // words after it.
    learnCmd->add_option("--result", learn.Results, "A result's address (two or more)")
        ->type_name("URL")
        ->allow_extra_args(false);
    learnCmd->add_option("--next", learn.Next, "The address of the page's link to its next page")
        ->type_name("URL");
    learnCmd->add_option("--profiles", learn.Profiles, "The result rules file")->type_name("FILE");
    learnCmd
        ->add_option("--other-page", learn.OtherPages,
                     "A saved result page of the engine for another phrase (repeatable)")
        ->type_name("FILE")
        ->allow_extra_args(false);
    // Set on the parent, so it serves plain "profile", "list" and "learn" alike; parsed() tells
    // learn from the other two. List's --profiles goes to profilesFile and learn's to
    // learn.Profiles, so the two never mix.
    profileCmd->callback([&] {
        if (learnCmd->parsed()) {
            if (learn.Results.empty() && learn.Next.empty()) {
                throw CLI::ValidationError("profile learn",
                                           "give --result (two or more) or --next");
            }
            command = [&] { return LearnProfileCommand(common, learn); };
        } else {
            command = [&] { return ListProfilesCommand(common, profilesFile); };
        }
    });

    // One set of arguments for all the history commands: each binds only the fields it uses, and
    // the others stay empty.
    HistoryArguments hist;
    CLI::App* historyCmd =
        app.add_subcommand("history", "The recorded runs: list, show, diff, rank, prune");
    // Unlike profile, engines and exclude, history has no default action and no callback of its
    // own, so a subcommand is required and sets command itself.
    historyCmd->require_subcommand(1);
    const auto addFormat = [&hist](CLI::App* cmd) {
        // No default is captured: an empty Format is what tells FormatOf to choose by whether
        // standard output is a terminal.
        cmd->add_option("--format", hist.Format,
                        "table, json or tsv (default: table on a terminal, else tsv)")
            ->check(CLI::IsMember({"table", "json", "tsv"}));
    };
    const char* runWords = "A run's number, latest, or previous (the run before the latest of "
                           "the same phrases and engines)";
    CLI::App* listCmd = historyCmd->add_subcommand(
        "list", "The recorded runs: id, time, phrases, engines, rows, outcome");
    addFormat(listCmd);
    listCmd->callback([&] { command = [&] { return HistoryListCommand(common, hist); }; });
    CLI::App* showCmd = historyCmd->add_subcommand("show", "A recorded run's rows");
    showCmd->add_option("run", hist.Run, runWords)->required();
    showCmd
        ->add_option("-o,--output", hist.Output,
                     "Write the rows here (.vsrk, .html, .csv, .json, .tsv)")
        ->type_name("FILE");
    addFormat(showCmd);
    showCmd->callback([&] { command = [&] { return HistoryShowCommand(common, hist); }; });
    CLI::App* diffCmd = historyCmd->add_subcommand(
        "diff", "What changed from one run to another: each result new, gone, moved or same");
    // Both are positional, so the order typed decides which run is taken as the old one.
    diffCmd->add_option("old", hist.OldRun, runWords)->required();
    diffCmd->add_option("new", hist.NewRun, runWords)->required();
    addFormat(diffCmd);
    diffCmd->callback([&] { command = [&] { return HistoryDiffCommand(common, hist); }; });
    CLI::App* rankCmd = historyCmd->add_subcommand(
        "rank", "A result's rank in every recorded run (a domain: its best-ranked result)");
    rankCmd->add_option("target", hist.Target, "The result's address, or a domain")->required();
    rankCmd->add_option("--phrase", hist.Phrase, "Only this phrase")->type_name("TEXT");
    rankCmd->add_option("--engine", hist.Engine, "Only this engine")->type_name("TITLE");
    addFormat(rankCmd);
    rankCmd->callback([&] { command = [&] { return HistoryRankCommand(common, hist); }; });
    CLI::App* pruneCmd = historyCmd->add_subcommand("prune", "Remove old runs from the history");
    // Bound to an optional, so that "--keep 0" counts as given and differs from leaving the option
    // out.
    pruneCmd->add_option("--keep", hist.Keep, "Keep only the newest N runs")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    pruneCmd->add_option("--older-than", hist.OlderThanDays, "Remove runs older than DAYS days")
        ->type_name("DAYS")
        ->check(CLI::NonNegativeNumber);
    // Refuses a prune without any limit, so that typing the bare command removes nothing.
    pruneCmd->callback([&] {
        if (!hist.Keep && !hist.OlderThanDays) {
            throw CLI::ValidationError("history prune", "give --keep N or --older-than DAYS");
        }
        command = [&] { return HistoryPruneCommand(common, hist); };
    });

    std::string importFile;
    CLI::App* enginesCmd = app.add_subcommand("engines", "List the engines or import more");
    enginesCmd->require_subcommand(0, 1);
    enginesCmd->add_subcommand("list", "List the engines' titles");
    CLI::App* importCmd = enginesCmd->add_subcommand("import", "Merge an engine file (.vsri)");
    importCmd->add_option("file", importFile, "The engine file")->required();
    // importFile is filled by import alone, so plain "engines" and "engines list" both pass it
    // empty, which asks for the list of titles.
    enginesCmd->callback([&] { command = [&] { return EnginesCommand(common, importFile); }; });

    std::string entry;
    CLI::App* excludeCmd = app.add_subcommand("exclude", "List the exclusion list or add to it");
    excludeCmd->require_subcommand(0, 1);
    excludeCmd->add_subcommand("list", "List the exclusion list's entries");
    CLI::App* addCmd = excludeCmd->add_subcommand("add", "Add an entry to the exclusion list");
    addCmd->add_option("text", entry, "The entry: any text inside an address")->required();
    // Passes on whether add was typed, so an empty entry given to add can be told from a request
    // for the list.
    excludeCmd->callback(
        [&] { command = [&] { return ExcludeCommand(common, entry, addCmd->parsed()); }; });

    try {
        // The callbacks run inside this call, so their ValidationErrors are caught below as well.
        // Help and version requests also arrive as exceptions derived from ParseError and must be
        // caught before it, or asking for help would end as a usage error; app.exit prints their
        // text and gives their status.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        ReportError(e.what());
        std::fprintf(stderr, "Run with --help for more information.\n");
        return kExitUsage;
    }

    try {
        // Done after parsing so that help and usage errors need neither the list file nor the
        // password. UsageError derives from std::exception and has to be caught first; other
        // failures here, such as an unreadable list, give the file status.
        settings.Proxy = proxyList.empty() ? ProxyOption(proxy) : ProxyListOption(proxyList);
    } catch (const UsageError& e) {
        ReportError(e.what());
        return kExitUsage;
    } catch (const std::exception& e) {
        ReportError(e.what());
        return kExitFile;
    }
    settings.Style = requestStyle == "browser" ? RequestStyle::Browser : RequestStyle::Classic;
    // Installed just before the command: until then Ctrl-C has its usual effect and ends the
    // program at once, as there is no finished work to write.
    InstallInterruptHandler();
    int status = kExitDone;
    try {
        // The command's own status, such as kExitSomeFailed, is kept only if it returns; an
        // exception replaces it with the usage or the file status.
        status = command();
    } catch (const UsageError& e) {
        ReportError(e.what());
        return kExitUsage;
    } catch (const std::exception& e) {
        ReportError(e.what());
        return kExitFile;
    }
    // A write that failed (a full disk, a closed pipe) leaves the stream's error flag set; the
    // last part of the output only goes out here.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        ReportError("cannot write to standard output");
        return kExitFile;
    }
    // Reached only when standard output was written in full, so a script can rely on the output
    // whenever it sees the command's own status.
    return status;
}
