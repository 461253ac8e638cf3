// Get All: the page behind every listed link saved into one folder, each row marked.
#pragma once

#include "checking/row_pass.h"

#include <string>

namespace vestrel {

// Saves the page of every row listed now into `folder`, marking each row. Throws
// FileCreateError when a file cannot be made there; the rows already under way end first.
void DownloadRows(const PassContext& context, const std::string& folder);

} // namespace vestrel
