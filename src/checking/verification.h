// Link verification: a header request per listed link, each row marked "Passed" or "Failed".
#pragma once

#include "search/workbench.h"

#include <string>

namespace vestrel {

void btnVerifyClick(Workbench& wb);
bool CheckLink(Workbench& wb, const std::string& address);

} // namespace vestrel
