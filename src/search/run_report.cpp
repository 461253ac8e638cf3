#include "search/run_report.h"

#include <algorithm>
#include <utility>

namespace vestrel {

std::string RunReport::CompletionText() const {
    std::vector<std::string> engines;
    std::vector<std::pair<std::string, std::string>> failed; // title, first reason
    for (const EngineOutcome& outcome : outcomes_) {
        if (std::find(engines.begin(), engines.end(), outcome.Engine) == engines.end()) {
            engines.push_back(outcome.Engine);
        }
        const bool named = std::any_of(failed.begin(), failed.end(),
                                       [&](const auto& f) { return f.first == outcome.Engine; });
        if (outcome.Counts() && !named) {
            failed.emplace_back(outcome.Engine, outcome.Reason);
        }
    }
    std::string text = "Completed Search";
    if (failed.empty()) {
        return text;
    }
    text += " - " + std::to_string(failed.size()) + " of " + std::to_string(engines.size()) +
            (engines.size() == 1 ? " engine" : " engines") + " failed: ";
    for (size_t i = 0; i < failed.size(); ++i) {
        text += (i > 0 ? ", " : "") + failed[i].first + " (" + failed[i].second + ")";
    }
    return text;
}

std::vector<std::string> RunReport::Lines() const {
    std::vector<std::string> lines;
    for (const EngineOutcome& outcome : outcomes_) {
        lines.push_back(outcome.Engine + ", \"" + outcome.Phrase +
                        "\": " + VerdictWords(outcome.Verdict) + " - " + OutcomeWords(outcome));
    }
    return lines;
}

std::string VerdictWords(EngineVerdict verdict) {
    switch (verdict) {
    case EngineVerdict::Answered:
        return "answered";
    case EngineVerdict::Blocked:
        return "blocked";
    case EngineVerdict::Failed:
        return "failed";
    case EngineVerdict::Stopped:
        return "stopped";
    }
    return {};
}

std::string OutcomeWords(const EngineOutcome& outcome) {
    std::string words;
    if (outcome.Status != 0) {
        words = "HTTP " + std::to_string(outcome.Status) + ", " + SizeWords(outcome.PageBytes) +
                ", " + std::to_string(outcome.Links) + " links, " + std::to_string(outcome.Rows) +
                " rows";
    }
    // An error answer says all there is in its reason; a page that came says what it held.
    if (!outcome.Reason.empty()) {
        const bool errorAnswer = outcome.Status >= 400;
        words = words.empty() || errorAnswer ? outcome.Reason : outcome.Reason + " (" + words + ")";
    }
    if (outcome.Retries > 0) {
        words += "; asked " + std::to_string(outcome.Retries + 1) + " times";
    }
    return words;
}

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
    case HttpFailure::Status:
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
        return std::to_string((bytes * 10 / kMega) / 10) + "." +
               std::to_string((bytes * 10 / kMega) % 10) + " MB";
    }
    if (bytes >= kKilo) {
        return std::to_string((bytes + kKilo / 2) / kKilo) + " KB";
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

} // namespace vestrel
