// The top-level error handler: a command or start-up step runs inside it, and whatever it
// throws becomes the error box instead of crossing the Qt event loop.
#pragma once

#include <functional>
#include <string>

namespace vestrel {

// Runs `step`. Any failure's message is handed to `showError`, which shows it as the error box
// does (ErrorBoxText); returns whether the step ran to its end. Nothing thrown by `step` leaves
// this function.
bool RunGuarded(const std::function<void()>& step,
                const std::function<void(const std::string&)>& showError);

} // namespace vestrel
