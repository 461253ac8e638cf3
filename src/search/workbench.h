// What the main window owns for its whole life, in core terms: the rows, the HTTP client, the
// tokenizer and the shared state every long operation reads and writes.
#pragma once

#include "common/completion_keys.h"
#include "common/program_paths.h"
#include "common/result_list.h"
#include "common/run_port.h"
#include "exclusions/exclusion_filter.h"
#include "search/run_report.h"
#include "web/html_parser.h"
#include "web/http_client.h"
#include "web/transfer_set.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vestrel {

class Workbench {
public:
    // The wiring of a run (Go's verification pass, get2's redirect handler) is the session's:
    // see WireRun.
    Workbench(RunPort& port, CompletionKeys& keys, ProgramPaths paths);
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    RunPort& Port;
    CompletionKeys& Keys;
    const ProgramPaths Paths;
    ResultList Results;
    THTMLParser Parser;
    HttpClient get2;
    // The requests a pass keeps in flight at once; Stop aborts them with get2's.
    TransferSet Transfers;
    // "Parallel requests" and "Per host": 1 gives the one-at-a-time order of every request.
    TransferLimits Limits;
    ExclusionFilter Exclusions;
    // How long a download (result page, Get All) may take and how large it may be.
    DownloadLimits Downloads;
    // How result pages and link checks answered 429 or 503 are asked again.
    RetryPolicy Retries = DefaultRetries();
    // What each engine did in the last search; Go empties it.
    RunReport LastRun;

    bool StopRequested = false;
    int RedirectRow = -1;          // the row a redirect rewrites; -1 for none
    std::string EngineBaseUrl;     // scheme, "//" and host of the engine being queried
    std::string CurrentEngine;     // the title of the engine being queried, for progress
    std::string CurrentSearchFile; // the saved search last saved or opened
    // Where each link probed during this run ended (a run asks no address twice); Go empties it.
    std::unordered_map<std::string, std::string> ProbeCache;
    // The engines a "Results only" run asked that have no (readable) result rule, so listed
    // every link of; in the order first asked. Go empties it.
    std::vector<std::string> EnginesWithoutRule;

    // The verification pass that Go runs when "Auto Verify Links" is ticked (btnVerifyClick on
    // this workbench, set by WireRun).
    std::function<void()> VerifyPass;

    // Two more tries, waits as the answers ask.
    static RetryPolicy DefaultRetries();
    // The retry policy with every wait shown in the status line.
    RetryPolicy ShownRetries();
};

} // namespace vestrel
