// A run port that shows nothing and never waits: what a benchmark measures is the work itself.
#pragma once

#include "common/completion_keys.h"
#include "common/run_port.h"

#include <string>

namespace vestrel::bench {

class QuietPort : public RunPort, public NoCompletionKeys {
public:
    void SetStatusText(const std::string&) override {}
    void SetProgressMax(int) override {}
    void SetProgressPosition(int) override {}
    void SetBusy(bool) override {}
    void ProcessMessages() override {}
};

} // namespace vestrel::bench
