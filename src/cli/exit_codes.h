// What vestrel-cli's exit status tells a script.
#pragma once

#include "cli/interrupt.h"

#include <stdexcept>

namespace vestrel {

inline constexpr int kExitDone = 0;
inline constexpr int kExitSomeFailed = 1; // done, but some rows are "Failed"
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFile = 3; // a file could not be read or written
// The search ran to its end, but some engine failed, blocked or was suspended for some phrase;
// it wins over kExitSomeFailed.
inline constexpr int kExitEnginesFailed = 4;

// A command line that names something that is not there (an engine, an output format).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vestrel
