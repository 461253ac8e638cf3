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

// Words several markers share: where a page lacks one, none of its markers is looked for, so a
// page without a challenge is read a few times instead of once per marker.
constexpr std::array<std::string_view, 3> kSharedWords = {"captcha", "challenge", "robot"};
constexpr int kOwnWord = -1;
constexpr std::array<int, kMarkers.size()> kSharedWordOf = {0, 0, 0,  0, 0,  1,  1,
                                                            0, 0, -1, 2, -1, -1, 2};

constexpr bool EveryMarkerHoldsItsWord() {
    for (std::size_t k = 0; k < kMarkers.size(); ++k) {
        if (kSharedWordOf[k] != kOwnWord &&
            kMarkers[k].Text.find(kSharedWords[std::size_t(kSharedWordOf[k])]) ==
                std::string_view::npos) {
            return false;
        }
    }
    return true;
}
static_assert(EveryMarkerHoldsItsWord());

bool Holds(std::string_view text, std::string_view word) {
    // glibc's memmem skips through the text; find stops at every first letter of a marker,
    // and "a", "c" or "n" start a good part of every page.
    return ::memmem(text.data(), text.size(), word.data(), word.size()) != nullptr;
}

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
    // Whether the page holds each shared word, once asked: 1 yes, 0 no, -1 not asked yet.
    std::array<int, kSharedWords.size()> holdsWord;
    holdsWord.fill(-1);
    for (std::size_t k = 0; k < kMarkers.size(); ++k) {
        const BlockMarker& marker = kMarkers[k];
        if (query.find(marker.Text) != std::string::npos) {
            continue;
        }
        if (const int word = kSharedWordOf[k]; word != kOwnWord) {
            int& holds = holdsWord[std::size_t(word)];
            if (holds < 0) {
                holds = Holds(lowered, kSharedWords[std::size_t(word)]) ? 1 : 0;
            }
            if (holds == 0) {
                continue;
            }
        }
        if (Holds(lowered, marker.Text)) {
            return std::string(marker.Reason);
        }
    }
    return {};
}

} // namespace vestrel
