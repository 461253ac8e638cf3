#include "session/run_settings.h"

#include <cstdint>

namespace vestrel {

void ApplyRunSettings(const RunSettings& settings, Network& net) {
    net.Limits = TransferLimits{kParallelRange.Clamp(settings.ParallelRequests),
                                kPerHostRange.Clamp(settings.PerHost)};
    net.Headers.Agent = settings.UserAgent.empty() ? RequestHeaders().Agent : settings.UserAgent;
    net.Downloads.Time = std::chrono::minutes(kTimeLimitRange.Clamp(settings.TimeLimitMinutes));
    net.Downloads.PageBytes = std::uint64_t(kSizeLimitRange.Clamp(settings.SizeLimitMegabytes))
                              << 20;
    net.Proxy = settings.Proxy;
    net.CaFile = settings.CaFile;
}

} // namespace vestrel
