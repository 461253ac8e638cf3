// One pass over the rows, several requests at a time: requests start in row order, each result
// lands on its row by id, and Stop ends every request in flight at once.
#pragma once

#include "common/result_list.h"
#include "search/workbench.h"
#include "web/http_request.h"

#include <functional>
#include <string>
#include <vector>

namespace vestrel {

// What the pass does for one row.
struct RowCheck {
    // Announces the row's request and makes it, in row order. An exception ends the pass once
    // the rows already under way have ended, and then goes on to the caller.
    std::function<HttpRequest(RowId id, const std::string& address)> Begin;
    // Runs once for every row begun, in the order the results come; true marks the row
    // "Passed", false "Failed". A row aborted before its request left the queue is not marked.
    std::function<bool(RowId id, const HttpResult& result)> End;
};

// Visits the rows listed when it starts (rows deleted meanwhile are skipped, rows added are not
// visited) with up to wb.Limits.MaxInFlight requests in flight. After each result: the mark,
// the window's turn, the animation, and the Stop test; Stop aborts the requests in flight,
// whose rows end "Failed", and no row is begun after it.
void RunRowPass(Workbench& wb, const RowCheck& check);
// The same pass over the rows named, in the order given.
void RunRowPass(Workbench& wb, const RowCheck& check, const std::vector<RowId>& ids);

} // namespace vestrel
