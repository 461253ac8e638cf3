/*
 * A scoped object holds the running flag for as long as the body executes.
 */
#include "gui/window/long_operation.h"

namespace vestrel {
namespace {

class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

} // namespace

bool LongOperationGuard::Run(const std::function<void()>& body) {
    // Tested before a RunningFlag exists, since its destructor would clear the outer call's flag.
    if (running_) {
        return false;
    }
    const RunningFlag flag(running_);
    body();
    return true;
}

} // namespace vestrel
