#include "checking/row_pass.h"

#include "common/result_row.h"

#include <exception>
#include <vector>

namespace vestrel {
void RunRowPass(Workbench& wb, const RowCheck& check) {
    std::vector<RowId> ids;
    ids.reserve(wb.Results.Count());
    for (size_t i = 0; i < wb.Results.Count(); ++i) {
        ids.push_back(wb.Results.IdAt(i));
    }
    RunRowPass(wb, check, ids);
}

void RunRowPass(Workbench& wb, const RowCheck& check, const std::vector<RowId>& ids) {
    RunPort& port = wb.Port;
    ResultList& rows = wb.Results;
    TransferSet& set = wb.Transfers;
    set.SetLimits(wb.Limits);
    const size_t window = wb.Limits.QueueWindow();

    size_t next = 0;
    bool stopped = false;
    std::exception_ptr failure;
    const auto finished = [&](RowId id, const HttpResult& result) {
        const bool good = check.End(id, result);
        if (!result.Started) {
            return; // never sent: the row was not reached
        }
        if (const auto row = rows.IndexOf(id)) {
            rows.SetStatus(*row, good ? kStatusPassed : kStatusFailed,
                           good ? kImagePassed : kImageFailed);
        }
        port.ProcessMessages();
        port.SetBusy(!wb.StopRequested);
        if (wb.StopRequested && !stopped) {
            stopped = true;
            set.AbortAll();
        }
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
