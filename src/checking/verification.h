// Link verification: a header request per listed link, each row marked "Passed" or "Failed".
#pragma once

#include "search/workbench.h"

#include <string>
#include <vector>

namespace vestrel {

void btnVerifyClick(Workbench& wb);
// The verification pass over the rows named only (the window's "Verify selected").
void VerifyRows(Workbench& wb, const std::vector<RowId>& ids);
bool CheckLink(Workbench& wb, const std::string& address);

} // namespace vestrel
