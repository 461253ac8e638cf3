// One long operation at a time: a second long command while one runs is refused, because the
// first is still walking the rows inside its own message pumping.
#pragma once

#include <functional>

namespace vestrel {

class LongOperationGuard {
public:
    bool Running() const { return running_; }

    // Runs `body` as the long operation and returns true; returns false without running it
    // while another one is under way. The flag is cleared also when `body` throws.
    bool Run(const std::function<void()>& body);

private:
    bool running_ = false;
};

} // namespace vestrel
