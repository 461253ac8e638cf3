#include "checking/verification.h"

#include <unordered_map>

namespace vestrel {
namespace {

// A request that ended in a failure still counts when it stopped at 300 or below (a chain
// that failed after redirects); error answers, refusals and aborts report 400 and above.
bool LinkIsGood(const HttpResult& result) {
    return result.Succeeded() || result.Status <= 300;
}

// The referrer and sender the last search's probes left go along. A server that asks to come
// back later is asked again; one that refuses HEAD is asked with a GET, whose answer marks the
// row.
HttpRequest HeadRequest(const Network& net, const std::string& address) {
    HttpRequest request = net.Request(HttpMethod::Head, address);
    request.Retries = net.ShownRetries();
    request.GetWhenHeadRefused = true;
    return request;
}

} // namespace

void VerifyRows(const PassContext& context, const std::vector<RowId>& ids) {
    RunPort& port = context.Port;
    port.SetProgressMax(static_cast<int>(ids.size()) - 1);
    context.Stop.Clear();
    port.SetBusy(true);
    port.SetStatusText("Verifying...");
    RowCheck check;
    // The address each row was asked with, for the check remembered under it.
    std::unordered_map<RowId, std::string> asked;
    check.Begin = [&context, &asked](RowId id, const std::string& address) {
        if (context.Remembered != nullptr) {
            asked[id] = address;
        }
        context.Port.SetStatusText("Retrieving Header");
        HttpRequest request = HeadRequest(context.Net, address);
        // Each redirect rewrites the row under test, wherever it stands by then; after Stop
        // nothing is rewritten.
        request.OnLocationChange = [&context, id](const std::string& location) {
            if (context.Stop.Requested()) {
                return;
            }
            if (const auto row = context.Rows.IndexOf(id)) {
                context.Rows.SetUrl(*row, location);
            }
        };
        return request;
    };
    check.End = [&context, &asked](RowId id, const HttpResult& result) {
        context.Port.SetStatusText("Finished");
        // Only an answer is remembered: a failure, even one that counts as good, is asked again.
        if (const auto address = asked.find(id); address != asked.end()) {
            if (result.Succeeded() && !result.Aborted) {
                context.Remembered->Keep(CheckKind::Verify, address->second, result.Location);
            }
            asked.erase(address);
        }
        return LinkIsGood(result);
    };
    if (context.Remembered != nullptr) {
        // A passed check remembered: the row goes where its redirects led, as the request's
        // redirects would have taken it, and passes.
        check.Known = [&context](RowId id, const std::string& address) -> std::optional<bool> {
            const std::optional<std::string> final =
                context.Remembered->Recall(CheckKind::Verify, address);
            if (!final) {
                return std::nullopt;
            }
            if (const auto row = context.Rows.IndexOf(id); row && *final != address) {
                context.Rows.SetUrl(*row, *final);
            }
            return true;
        };
    }
    RunRowPass(context, check, ids);
    port.SetStatusText("");
    port.SetProgressPosition(0);
    port.SetBusy(false);
}

} // namespace vestrel
