// The completion signal the long operations give when they end.
#pragma once

#include "common/completion_keys.h"

#include <string>

namespace vestrel {

// The settings key that stands for an event's sound.
std::string CompletionKeyPath(const std::string& eventName);

// Opens (creating it) the event's key and reads its default value.
void SignalCompletion(CompletionKeys& keys, const std::string& eventName);

} // namespace vestrel
