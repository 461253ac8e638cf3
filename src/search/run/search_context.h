// What a search works on while it runs: the session's rows, exclusion list, lists and network,
// the port it shows itself on and the Stop it hears. All of it outlives the run.
#pragma once

#include "common/check_memory.h"
#include "common/program_paths.h"
#include "common/result_list.h"
#include "common/run_port.h"
#include "common/stop_flag.h"
#include "exclusions/exclusion_filter.h"
#include "search/run/probe_memory.h"
#include "web/network.h"

#include <string>

namespace vestrel {

struct SearchContext {
    RunPort& Port;
    Network& Net;
    ResultList& Rows;
    ExclusionFilter& Exclusions;
    StopFlag& Stop;
    const ProgramPaths& Paths;
    // Probes remembered from earlier runs, used instead of asking; none: every link is asked.
    CheckMemory* Remembered = nullptr;
};

// A run's ProbeMemory: an address listed as a row is known to end where it is, so its own entry
// is let go once the row is in; what stays is mostly the redirects, which a later link can use.

} // namespace vestrel
