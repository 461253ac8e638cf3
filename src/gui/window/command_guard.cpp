#include "gui/window/command_guard.h"

#include "common/short_text.h"

#include <exception>

namespace vestrel {

bool RunGuarded(const std::function<void()>& step,
                const std::function<void(const std::string&)>& showError) {
    std::string message;
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        message = ShortText(e.what());
    } catch (...) {
        message = "Unexpected failure";
    }
    // Shown outside the handlers: a failure while showing it must not be caught as the step's.
    try {
        showError(message);
    } catch (...) {
        // Nothing is left to report it with; the program carries on.
    }
    return false;
}

} // namespace vestrel
