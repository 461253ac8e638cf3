#include "checking/verification.h"

#include "checking/row_cursor.h"
#include "common/result_row.h"
#include "web/completion_signal.h"
#include "web/http_client.h"

namespace vestrel {

bool CheckLink(Workbench& wb, const std::string& address) {
    wb.get2.URL = address;
    wb.Port.SetStatusText("Retrieving Header");
    bool good = true;
    try {
        wb.get2.Head();
    } catch (const HttpError&) {
        // A redirect chain that ends in a failure still counts when it stopped at 300 or below;
        // error answers, refusals and aborts report 400 and above.
        good = wb.get2.StatusCode() <= 300;
    }
    wb.Port.SetStatusText("Finished");
    return good;
}

void btnVerifyClick(Workbench& wb) {
    RunPort& port = wb.Port;
    const size_t n = wb.Results.Count();
    port.SetProgressMax(static_cast<int>(n) - 1);
    wb.StopRequested = false;
    port.SetBusy(true);
    port.SetStatusText("Verifying...");
    {
        // Rows can be deleted while a request waits; the cursor keeps both the mark and the
        // redirect (through RedirectRow) on the row actually checked.
        RowCursor cursor(wb.Results, &wb.RedirectRow);
        size_t row = 0;
        for (size_t i = 0; i < n; ++i) {
            if (cursor.ListReset() || row >= wb.Results.Count()) {
                break; // the rows this pass was started on are gone
            }
            port.SetProgressPosition(static_cast<int>(i));
            cursor.Aim(row);
            const std::string address = wb.Results.At(row).Url;
            const bool good = CheckLink(wb, address);
            if (!cursor.Lost()) {
                wb.Results.SetStatus(cursor.Row(), good ? kStatusPassed : kStatusFailed,
                                     good ? kImagePassed : kImageFailed);
            }
            port.ProcessMessages();
            port.SetBusy(!wb.StopRequested);
            if (wb.StopRequested) {
                break;
            }
            row = cursor.Next();
        }
    }
    wb.RedirectRow = -1;
    port.SetStatusText("");
    port.SetProgressPosition(0);
    port.SetBusy(false);
    SignalCompletion(port, "Check Complete");
}

} // namespace vestrel
