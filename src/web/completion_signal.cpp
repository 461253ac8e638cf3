#include "web/completion_signal.h"

namespace vestrel {

std::string CompletionKeyPath(const std::string& eventName) {
    return "AppEvents/Schemes/Apps/Skelder/" + eventName + "/.current";
}

void SignalCompletion(RunPort& port, const std::string& eventName) {
    // Only opening the key matters (it exists afterwards); the value is read and dropped.
    static_cast<void>(port.OpenKey(CompletionKeyPath(eventName)));
}

} // namespace vestrel
