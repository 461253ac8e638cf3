// The main window's Exclude command: the selected result's address, confirmed, added to the list.
#pragma once

#include <string>

class QWidget;

namespace vestrel {

// Shows the single link dialog, owned by owner, with the address in its field. After OK the
// field's text, unvalidated, is appended as the last line of the exclusion file; after Cancel
// nothing happens. Returns whether an entry was appended. File failures are not caught
// (FileOpenError when the file is missing: nothing is created; FileCreateError). The caller
// does nothing when no result row is selected and leaves its result list as it is.
bool RunExcludeCommand(QWidget* owner, const std::string& exclusionPath,
                       const std::string& selectedUrl);

} // namespace vestrel
