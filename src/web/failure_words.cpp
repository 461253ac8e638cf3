#include "web/failure_words.h"

#include "web/proxy_pool.h"

namespace vestrel {

std::string FailureWords(const HttpResult& result, const DownloadLimits& limits) {
    switch (result.Failure) {
    case HttpFailure::None:
        return {};
    case HttpFailure::Unresolved:
        return "cannot resolve host";
    case HttpFailure::Refused:
        return "connection refused";
    case HttpFailure::TimedOut:
        return "timed out";
    case HttpFailure::TooSlow:
        return "took longer than " + DurationWords(limits.Time);
    case HttpFailure::TooLarge:
        return "larger than " + SizeWords(limits.PageBytes);
    case HttpFailure::Untrusted:
        return "TLS certificate not trusted";
    case HttpFailure::ProxyUnresolved:
        return "cannot resolve proxy";
    case HttpFailure::ProxyRefused:
        return "proxy refused the connection";
    case HttpFailure::ProxyLogin:
        return "proxy needs a login";
    case HttpFailure::ProxyTimedOut:
        return "proxy timed out";
    case HttpFailure::NoProxy:
        return kNoProxyLeft;
    case HttpFailure::Status:
        // A plain-HTTP request through a proxy gets the proxy's own refusal as its answer.
        if (result.Status == 407) {
            return "proxy needs a login";
        }
        return "HTTP " + std::to_string(result.Status);
    case HttpFailure::Aborted:
        return "stopped";
    case HttpFailure::Other:
        break;
    }
    return result.Error;
}

std::string DurationWords(std::chrono::milliseconds duration) {
    const long long ms = duration.count();
    // A unit is used only when it divides the value exactly, so nothing is rounded: 90000 ms gives
    // "90 seconds", 1500 ms stays "1500 ms" and zero gives "0 ms".
    if (ms >= 60000 && ms % 60000 == 0) {
        const long long minutes = ms / 60000;
        return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
    }
    if (ms >= 1000 && ms % 1000 == 0) {
        const long long seconds = ms / 1000;
        return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    }
    return std::to_string(ms) + " ms";
}

std::string SizeWords(std::uint64_t bytes) {
    constexpr std::uint64_t kKilo = 1024;
    constexpr std::uint64_t kMega = kKilo * 1024;
    if (bytes >= kMega && bytes % kMega == 0) {
        return std::to_string(bytes / kMega) + " MB";
    }
    if (bytes >= kMega) {
        // Tenths are cut, not rounded: 1600000 bytes give 16000000 / 1048576 = 15, shown as "1.5
        // MB".
        return std::to_string((bytes * 10 / kMega) / 10) + "." +
               std::to_string((bytes * 10 / kMega) % 10) + " MB";
    }
    if (bytes >= kKilo) {
        // Adding half a unit rounds to the nearest KB: 1535 bytes give 1, 1536 give 2.
        return std::to_string((bytes + kKilo / 2) / kKilo) + " KB";
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

} // namespace vestrel
