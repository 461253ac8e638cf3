#include "checking/row_pass.h"

#include "common/result_row.h"

#include <exception>
#include <vector>

namespace vestrel {
std::vector<RowId> AllRowIds(const ResultList& rows) {
    std::vector<RowId> ids;
    ids.reserve(rows.Count());
    for (size_t i = 0; i < rows.Count(); ++i) {
        ids.push_back(rows.IdAt(i));
    }
    return ids;
}

bool AreAllRowIds(const ResultList& rows, const std::vector<RowId>& ids) {
    if (ids.size() != rows.Count()) {
        return false;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != rows.IdAt(i)) {
            return false;
        }
    }
    return true;
}

void RunRowPass(const PassContext& context, const RowCheck& check, const std::vector<RowId>& ids) {
    RunPort& port = context.Port;
    ResultList& rows = context.Rows;
    TransferSet& set = context.Net.BeginTransfers();
    const size_t window = context.Net.Limits.QueueWindow();

    size_t next = 0;
    bool stopped = false;
    std::exception_ptr failure;
    // The row's mark, the window's turn, the animation and the Stop test, after each row.
    const auto marked = [&](RowId id, std::optional<bool> good) {
        if (const auto row = rows.IndexOf(id); row && good) {
            rows.SetStatus(*row, *good ? kStatusPassed : kStatusFailed,
                           *good ? kImagePassed : kImageFailed);
            if (context.Journal != nullptr) {
                context.Journal->Marked(*row, rows.At(*row));
            }
        }
        port.ProcessMessages();
        port.SetBusy(!context.Stop.Requested());
        if (context.Stop.Requested() && !stopped) {
            stopped = true;
            set.AbortAll();
        }
    };
    const auto finished = [&](RowId id, const HttpResult& result) {
        const bool good = check.End(id, result);
        if (!result.Started) {
            return; // never sent: the row was not reached
        }
        // Ended by Stop: nothing was learned of the link, and a mark would put a false
        // "Failed" on a row that may well answer.
        marked(id, result.Aborted ? std::nullopt : std::optional<bool>(good));
    };

    while (true) {
        while (!stopped && !failure && next < ids.size() && set.Active() < window) {
            const size_t i = next++;
            const RowId id = ids[i];
            const auto row = rows.IndexOf(id);
            if (!row) {
                continue; // deleted while the pass ran
            }
            port.SetProgressPosition(static_cast<int>(i));
            try {
                if (check.Known) {
                    if (const std::optional<bool> good = check.Known(id, rows.At(*row).Url)) {
                        marked(id, good);
                        continue;
                    }
                }
                HttpRequest request = check.Begin(id, rows.At(*row).Url);
                set.Add(std::move(request),
                        [&finished, id](const HttpResult& r) { finished(id, r); });
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (set.Idle()) {
            break;
        }
        set.Step();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace vestrel
