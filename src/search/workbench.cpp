/*
 * Sets up the workbench's shared state and its retry policies. Both the HTTP client and the
 * transfer set receive a callback that lets the port process messages.
 */
#include "search/workbench.h"

#include "web/url_tools.h"

namespace vestrel {

// Exclusions reads the Paths member, not the moved-from parameter, so Paths must stay declared
// before it.
Workbench::Workbench(RunPort& port, CompletionKeys& keys, ProgramPaths paths)
    : Port(port), Keys(keys), Paths(std::move(paths)), get2([&port] { port.ProcessMessages(); }),
      Transfers(TransferLimits{}, [&port] { port.ProcessMessages(); }),
      Exclusions(Paths.ExclusionPath()) {}

RetryPolicy Workbench::DefaultRetries() {
    RetryPolicy policy;
    policy.MaxRetries = 2;
    return policy;
}

RetryPolicy Workbench::ShownRetries() {
    // Works on a copy, so Retries itself never gains the status callback.
    RetryPolicy policy = Retries;
    RunPort& port = Port;
    const int most = policy.MaxRetries;
    policy.OnWait = [&port, most](int status, const std::string& address, std::chrono::seconds wait,
                                  int retry) {
        port.SetStatusText(UrlHost(address) + " answered HTTP " + std::to_string(status) +
                           " - asking again in " + std::to_string(wait.count()) + " s (" +
                           std::to_string(retry) + " of " + std::to_string(most) + ")");
    };
    return policy;
}

} // namespace vestrel
