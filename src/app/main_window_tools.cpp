// The window's link checks (Verify, Get All), the list editors and the Exclude command.
#include "app/main_window.h"

namespace vestrel {

void TfrmVestrel::btnVerifyClick() {}

void TfrmVestrel::btnGetAllClick() {}

void TfrmVestrel::btnEditEnginesClick() {}

void TfrmVestrel::btnExclusionsEditorClick() {}

void TfrmVestrel::btnExcludeClick() {}

} // namespace vestrel
