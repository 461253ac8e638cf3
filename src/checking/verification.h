// Link verification: a header request per listed link, each row marked "Passed" or "Failed".
#pragma once

#include "checking/row_pass.h"

#include <vector>

namespace vestrel {

// Verifies the rows named, in that order (AllRowIds for every row): each redirect rewrites its
// row's address, and the answer marks it.
void VerifyRows(const PassContext& context, const std::vector<RowId>& ids);

} // namespace vestrel
