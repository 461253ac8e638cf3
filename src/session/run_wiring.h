// The wiring of a run that neither search nor checking may do itself: Go's verification pass
// and get2's redirect handler. Each front end wires its workbench once, after making it.
#pragma once

#include "search/workbench.h"

namespace vestrel {

void WireRun(Workbench& wb);

} // namespace vestrel
