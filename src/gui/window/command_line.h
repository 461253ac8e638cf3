// The command line's one argument: an engine import file or a saved search.
#pragma once

#include <string>

namespace vestrel {

// True when the extension of the argument's file name part (from its last "."), upper-cased,
// is ".VSRI".
bool IsEngineImportArgument(const std::string& argument);

} // namespace vestrel
