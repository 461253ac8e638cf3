#include "session/run_settings.h"

#include "common/data_folder.h"
#include "web/browser_request.h"

#include <cstdint>

namespace vestrel {

void ApplyRunSettings(const RunSettings& settings, Network& net) {
    net.Limits = TransferLimits{kParallelRange.Clamp(settings.ParallelRequests),
                                kPerHostRange.Clamp(settings.PerHost)};
    const bool browser = settings.Style == RequestStyle::Browser;
    const std::string classicAgent = RequestHeaders().Agent;
    // The browser style sends a browser's agent unless the user named another.
    net.Headers.Agent =
        !settings.UserAgent.empty() && !(browser && settings.UserAgent == classicAgent)
            ? settings.UserAgent
        : browser ? kBrowserAgent
                  : classicAgent;
    net.Headers.Accept = browser ? kBrowserAccept : RequestHeaders().Accept;
    net.Headers.AcceptLanguage = settings.AcceptLanguage.empty()
                                     ? AcceptLanguageFor(EnvironmentLocale())
                                     : settings.AcceptLanguage;
    net.Style = settings.Style;
    const std::string folder = settings.KeepCookies ? UserDataFolder() : std::string();
    net.CookieFile = folder.empty() ? std::string() : folder + "/" + kKeptCookiesFile;
    net.Downloads.Time = std::chrono::minutes(kTimeLimitRange.Clamp(settings.TimeLimitMinutes));
    net.Downloads.PageBytes = std::uint64_t(kSizeLimitRange.Clamp(settings.SizeLimitMegabytes))
                              << 20;
    net.Proxy = settings.Proxy;
    net.CaFile = settings.CaFile;
}

} // namespace vestrel
