// The window's saved-search commands (New, Open, Save) and the HTML export.
#include "app/main_window.h"

namespace vestrel {

void TfrmVestrel::btnNewClick() {}

void TfrmVestrel::btnOpenClick() {}

void TfrmVestrel::btnSaveClick() {}

void TfrmVestrel::btnExportClick() {}

} // namespace vestrel
