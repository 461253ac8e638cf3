// Get All: the page behind every listed link saved into one folder, each row marked.
#pragma once

#include "checking/row_pass.h"

#include <string>
#include <vector>

namespace vestrel {

// Saves the page of every row listed now into `folder`, marking each row. Throws
// FileCreateError when a file cannot be made there; the rows already under way end first.
void DownloadRows(const PassContext& context, const std::string& folder);
// The same for the rows named, in that order.
void DownloadRows(const PassContext& context, const std::string& folder,
                  const std::vector<RowId>& ids);
// Removes the files a cut Get All into `folder` had begun for rows it never marked, so their
// pages go into the same names again.
void RemoveUnfinishedDownloads(const std::string& folder, const PassResume& resume);

} // namespace vestrel
