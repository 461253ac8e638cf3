#include "search/harvest/blocked_page.h"

#include "common/ascii.h"

#include <array>
#include <cstring>

namespace vestrel {
namespace {

constexpr const char* kCaptcha = "CAPTCHA page";
constexpr const char* kAutomated = "automated-traffic page";

// Lower case: the page is lowered once and searched for each.
constexpr std::array<BlockMarker, 14> kMarkers = {{
    {"g-recaptcha", kCaptcha},
    {"www.google.com/recaptcha/", kCaptcha},
    {"h-captcha", kCaptcha},
    {"hcaptcha.com/1/api.js", kCaptcha},
    {"captcha-delivery.com", kCaptcha},
    {"challenges.cloudflare.com", kCaptcha},
    {"cf-challenge", kCaptcha},
    {"px-captcha", kCaptcha},
    {"name=\"captcha\"", kCaptcha},
    {"unusual traffic", kAutomated},
    {"are you a robot", kAutomated},
    {"automated queries", kAutomated},
    {"verify you are human", kAutomated},
    {"not a robot", kAutomated},
}};

} // namespace

std::span<const BlockMarker> BlockMarkers() {
    return kMarkers;
}

std::string BlockedPageReason(std::string_view page, std::string_view phrase) {
    return BlockedReasonOfLowered(AsciiLower(page.substr(0, kBlockScanBytes)), phrase);
}

std::string BlockedReasonOfLowered(std::string_view loweredStart, std::string_view phrase) {
    const std::string_view lowered = loweredStart.substr(0, kBlockScanBytes);
    const std::string query = AsciiLower(phrase);
    for (const BlockMarker& marker : kMarkers) {
        if (query.find(marker.Text) != std::string::npos) {
            continue;
        }
        // glibc's memmem skips through the text; find stops at every first letter of a marker,
        // and "a", "c" or "n" start a good part of every page.
        if (::memmem(lowered.data(), lowered.size(), marker.Text.data(), marker.Text.size()) !=
            nullptr) {
            return std::string(marker.Reason);
        }
    }
    return {};
}

} // namespace vestrel
