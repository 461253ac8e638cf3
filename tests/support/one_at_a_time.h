// Run settings with one request in flight at a time: what a test sees in order is then the order
// of the links or rows.
#pragma once

#include "session/run_settings.h"

namespace vestrel::test {

inline RunSettings OneAtATime() {
    RunSettings settings;
    settings.ParallelRequests = 1;
    settings.PerHost = 1;
    // Tests of the pace set their own; the others would only wait.
    settings.EnginePause = std::chrono::milliseconds(0);
    return settings;
}

} // namespace vestrel::test
