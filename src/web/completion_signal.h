// The completion signal the long operations give when they end.
#pragma once

#include "common/run_port.h"

#include <string>

namespace vestrel {

// The settings key that stands for an event's sound.
std::string CompletionKeyPath(const std::string& eventName);

// Opens (creating it) the event's key through the port and reads its default value.
void SignalCompletion(RunPort& port, const std::string& eventName);

} // namespace vestrel
