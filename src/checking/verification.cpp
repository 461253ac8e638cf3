#include "checking/verification.h"

#include "checking/row_pass.h"
#include "web/completion_signal.h"
#include "web/http_client.h"

namespace vestrel {
namespace {

// A request that ended in a failure still counts when it stopped at 300 or below (a chain
// that failed after redirects); error answers, refusals and aborts report 400 and above.
bool LinkIsGood(const HttpResult& result) {
    return result.Succeeded() || result.Status <= 300;
}

// The referrer and sender the last search left in get2 go along, as with get2's own HEAD. A
// server that asks to come back later is asked again; one that refuses HEAD is asked with a
// GET, whose answer marks the row.
HttpRequest HeadRequest(Workbench& wb, const std::string& address) {
    HttpRequest request = wb.get2.RequestFor(HttpMethod::Head, address);
    request.Retries = wb.ShownRetries();
    request.GetWhenHeadRefused = true;
    return request;
}

} // namespace

bool CheckLink(Workbench& wb, const std::string& address) {
    wb.get2.URL = address;
    wb.Port.SetStatusText("Retrieving Header");
    const bool good = LinkIsGood(wb.get2.Send(HeadRequest(wb, address)));
    wb.Port.SetStatusText("Finished");
    return good;
}

void btnVerifyClick(Workbench& wb) {
    std::vector<RowId> ids;
    ids.reserve(wb.Results.Count());
    for (size_t i = 0; i < wb.Results.Count(); ++i) {
        ids.push_back(wb.Results.IdAt(i));
    }
    VerifyRows(wb, ids);
}

void VerifyRows(Workbench& wb, const std::vector<RowId>& ids) {
    RunPort& port = wb.Port;
    port.SetProgressMax(static_cast<int>(ids.size()) - 1);
    wb.StopRequested = false;
    port.SetBusy(true);
    port.SetStatusText("Verifying...");
    RowCheck check;
    check.Begin = [&wb](RowId id, const std::string& address) {
        wb.Port.SetStatusText("Retrieving Header");
        HttpRequest request = HeadRequest(wb, address);
        // Each redirect rewrites the row under test, wherever it stands by then; after Stop
        // nothing is rewritten.
        request.OnLocationChange = [&wb, id](const std::string& location) {
            if (wb.StopRequested) {
                return;
            }
            if (const auto row = wb.Results.IndexOf(id)) {
                wb.Results.SetUrl(*row, location);
            }
        };
        return request;
    };
    check.End = [&wb](RowId, const HttpResult& result) {
        wb.Port.SetStatusText("Finished");
        return LinkIsGood(result);
    };
    RunRowPass(wb, check, ids);
    wb.RedirectRow = -1;
    port.SetStatusText("");
    port.SetProgressPosition(0);
    port.SetBusy(false);
    SignalCompletion(wb.Keys, "Check Complete");
}

} // namespace vestrel
