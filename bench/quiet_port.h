// A run port that shows nothing and never waits: what a benchmark measures is the work itself.
#pragma once

#include "common/run_port.h"

#include <string>

namespace vestrel::bench {

class QuietPort : public RunPort {
public:
    void SetStatusText(const std::string&) override {}
    void SetProgressMax(int) override {}
    void SetProgressPosition(int) override {}
    void SetBusy(bool) override {}
    void ProcessMessages() override {}
    bool IsEngineTicked(size_t) const override { return true; }
    std::string OpenKey(const std::string&) override { return {}; }
};

} // namespace vestrel::bench
