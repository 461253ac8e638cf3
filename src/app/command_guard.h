// The top-level error handler: a command or start-up step runs inside it, and whatever it
// throws becomes the error box instead of crossing the Qt event loop.
#pragma once

#include <functional>
#include <string>

namespace vestrel {

// The error box's text: the message, with a full stop added when the code of its last
// character (as an unsigned byte) is greater than that of ".".
std::string ErrorBoxMessage(const std::string& message);

// Runs `step`. Any failure is handed to `showError` as the error box's text; returns whether
// the step ran to its end. Nothing thrown by `step` leaves this function.
bool RunGuarded(const std::function<void()>& step,
                const std::function<void(const std::string&)>& showError);

} // namespace vestrel
