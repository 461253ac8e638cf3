#include "session/completion_signal.h"

namespace vestrel {

std::string CompletionKeyPath(const std::string& eventName) {
    return "AppEvents/Schemes/Apps/Skelder/" + eventName + "/.current";
}

void SignalCompletion(CompletionKeys& keys, const std::string& eventName) {
    // Only opening the key matters (it exists afterwards); the value is read and dropped.
    static_cast<void>(keys.OpenKey(CompletionKeyPath(eventName)));
}

} // namespace vestrel
