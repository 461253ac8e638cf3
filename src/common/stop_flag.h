// Stop: the front end's Stop command sets it; a long operation clears it as it starts and ends
// when it finds it set after a step.
#pragma once

namespace vestrel {

class StopFlag {
public:
    void Request() { requested_ = true; }
    void Clear() { requested_ = false; }
    bool Requested() const { return requested_; }

private:
    bool requested_ = false;
};

} // namespace vestrel
