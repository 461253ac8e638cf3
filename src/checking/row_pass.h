// One pass over the rows, several requests at a time: requests start in row order, each result
// lands on its row by id, and Stop ends every request in flight at once.
#pragma once

#include "checking/pass_journal.h"
#include "common/check_memory.h"
#include "common/result_list.h"
#include "common/run_port.h"
#include "common/stop_flag.h"
#include "web/http_request.h"
#include "web/network.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

// What a pass works on: the session's rows and network, the port it shows itself on and the
// Stop it hears.
struct PassContext {
    RunPort& Port;
    Network& Net;
    ResultList& Rows;
    StopFlag& Stop;
    PassJournal* Journal = nullptr; // gets each row as it is marked; none: no journal
    // Checks remembered from earlier runs, used instead of asking; none: every row is asked.
    CheckMemory* Remembered = nullptr;
};

// What the pass does for one row.
struct RowCheck {
    // Announces the row's request and makes it, in row order. An exception ends the pass once
    // the rows already under way have ended, and then goes on to the caller.
    std::function<HttpRequest(RowId id, const std::string& address)> Begin;
    // Runs once for every row begun, in the order the results come; true marks the row
    // "Passed", false "Failed". A row whose request Stop aborted is not marked.
    std::function<bool(RowId id, const HttpResult& result)> End;
    // When set, asked before Begin: the row's mark when its answer is known without a request
    // (true "Passed", false "Failed"), else nothing and the row is asked.
    std::function<std::optional<bool>(RowId id, const std::string& address)> Known;
};

// Visits the rows named, in the order given (rows deleted meanwhile are skipped), with up to the
// network's "Parallel requests" in flight. After each result: the mark, the window's turn, the
// animation, and the Stop test; Stop aborts the requests in flight, whose rows keep the status
// they had, and no row is begun after it.
void RunRowPass(const PassContext& context, const RowCheck& check, const std::vector<RowId>& ids);

// The ids of the rows listed now, in order: a pass over every row visits these, not the rows
// added while it runs.
std::vector<RowId> AllRowIds(const ResultList& rows);
// Whether `ids` are those of every row listed now, in order; nothing is copied to tell.
bool AreAllRowIds(const ResultList& rows, const std::vector<RowId>& ids);

} // namespace vestrel
