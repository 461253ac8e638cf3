#include "search/run_report.h"

#include "common/short_text.h"
#include "web/failure_words.h"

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

void RunReport::NoteWithoutRule(const std::string& engine) {
    if (std::find(withoutRule_.begin(), withoutRule_.end(), engine) == withoutRule_.end()) {
        withoutRule_.push_back(engine);
    }
}

std::string RunReport::EndText() const {
    return CompletedSearchText(withoutRule_, CompletionText());
}

std::string CompletedSearchText(const std::vector<std::string>& enginesWithoutRule,
                                std::string text) {
    if (enginesWithoutRule.empty()) {
        return text;
    }
    text += " (no result rule, every link listed: ";
    for (size_t i = 0; i < enginesWithoutRule.size(); ++i) {
        text += (i == 0 ? "" : ", ") + enginesWithoutRule[i];
    }
    return text + ")";
}

std::vector<std::string> RunReport::Lines() const {
    std::vector<std::string> lines;
    for (const EngineOutcome& outcome : outcomes_) {
        lines.push_back(outcome.Engine + ", \"" + ShortText(outcome.Phrase) +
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

} // namespace vestrel
