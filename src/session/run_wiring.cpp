/*
 * Hangs the redirect and verification callbacks on the workbench, which they capture by reference.
 */
#include "session/run_wiring.h"

#include "checking/verification.h"
#include "search/link_admission.h"

namespace vestrel {

void WireRun(Workbench& wb) {
    wb.get2.OnLocationChange = [&wb] { get2LocationChange(wb); };
    wb.VerifyPass = [&wb] { btnVerifyClick(wb); };
}

} // namespace vestrel
