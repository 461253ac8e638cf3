// The run port: how long operations show themselves and hear back from whoever drives them.
#pragma once

#include <string>

namespace vestrel {

class RunPort {
public:
    virtual ~RunPort() = default;

    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgressMax(int max) = 0;
    virtual void SetProgressPosition(int position) = 0;
    // The busy animation: running while active, showing its first frame otherwise.
    virtual void SetBusy(bool active) = 0;
    // Lets the window handle what is pending (repaint, clicks: Stop arrives here).
    virtual void ProcessMessages() = 0;
};

} // namespace vestrel
