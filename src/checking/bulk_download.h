// Get All: the page behind every listed link saved into one folder, each row marked.
#pragma once

#include "search/workbench.h"

#include <optional>
#include <string>

namespace vestrel {

// `folder` is what the folder dialog gave; nullopt when the user cancelled it.
void btnGetAllClick(Workbench& wb, const std::optional<std::string>& folder);

} // namespace vestrel
