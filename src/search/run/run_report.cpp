#include "search/run/run_report.h"

#include "common/short_text.h"
#include "web/failure_words.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace vestrel {

namespace {

constexpr const char* kConsentWords = "consent page";

// Engines named each once with their first reason, in the order first met.
using NamedEngines = std::vector<std::pair<std::string, std::string>>;

bool Names(const NamedEngines& named, const std::string& engine) {
    return std::any_of(named.begin(), named.end(),
                       [&](const auto& entry) { return entry.first == engine; });
}

// "2 of 6 engines failed: Bing (HTTP 429), Yahoo (cannot resolve host)".
std::string EngineListWords(const NamedEngines& named, size_t engines, const std::string& what) {
    std::string text = std::to_string(named.size()) + " of " + std::to_string(engines) +
                       (engines == 1 ? " engine " : " engines ") + what + ": ";
    for (size_t i = 0; i < named.size(); ++i) {
        text += (i > 0 ? ", " : "") + named[i].first + " (" + named[i].second + ")";
    }
    return text;
}

// "19:45:02" in local time.
std::string LocalTimeWords(std::int64_t seconds) {
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&moment, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

} // namespace

std::string RunReport::CompletionText() const {
    std::vector<std::string> engines;
    NamedEngines suspended; // title, why it blocked
    for (const EngineOutcome& outcome : outcomes_) {
        if (std::find(engines.begin(), engines.end(), outcome.Engine) == engines.end()) {
            engines.push_back(outcome.Engine);
        }
        if (outcome.Verdict == EngineVerdict::Suspended && !Names(suspended, outcome.Engine)) {
            suspended.emplace_back(outcome.Engine, outcome.Reason);
        }
    }
    // An engine left alone after it blocked is named as suspended, not again as failed.
    NamedEngines failed;
    for (const EngineOutcome& outcome : outcomes_) {
        if (outcome.Counts() && !Names(failed, outcome.Engine) &&
            !Names(suspended, outcome.Engine)) {
            failed.emplace_back(outcome.Engine, outcome.Reason);
        }
    }
    std::string text = "Completed Search";
    if (!failed.empty()) {
        text += " - " + EngineListWords(failed, engines.size(), "failed");
    }
    if (!suspended.empty()) {
        text += (failed.empty() ? " - " : "; ") +
                EngineListWords(suspended, engines.size(), "suspended");
    }
    return text;
}

bool RunReport::AnyEngineFailed() const {
    return std::any_of(outcomes_.begin(), outcomes_.end(),
                       [](const EngineOutcome& outcome) { return outcome.Counts(); });
}

std::vector<std::string> RunReport::EngineSummaries() const {
    struct Tally {
        std::string Engine;
        size_t Answered = 0, Blocked = 0, Failed = 0, Suspended = 0, Stopped = 0, Rows = 0;
    };
    std::vector<Tally> tallies;
    for (const EngineOutcome& outcome : outcomes_) {
        auto found = std::find_if(tallies.begin(), tallies.end(),
                                  [&](const Tally& t) { return t.Engine == outcome.Engine; });
        if (found == tallies.end()) {
            tallies.push_back({outcome.Engine});
            found = tallies.end() - 1;
        }
        switch (outcome.Verdict) {
        case EngineVerdict::Answered:
            ++found->Answered;
            break;
        case EngineVerdict::Blocked:
            ++found->Blocked;
            break;
        case EngineVerdict::Failed:
        case EngineVerdict::Consent:
            ++found->Failed;
            break;
        case EngineVerdict::Suspended:
            ++found->Suspended;
            break;
        case EngineVerdict::Stopped:
            ++found->Stopped;
            break;
        }
        found->Rows += outcome.Rows;
    }
    std::vector<std::string> lines;
    for (const Tally& t : tallies) {
        std::string line = t.Engine + ": " + CountWords(t.Answered, "page") + " answered, " +
                           std::to_string(t.Blocked) + " blocked, " + std::to_string(t.Failed) +
                           " failed, " + std::to_string(t.Suspended) + " suspended";
        if (t.Stopped > 0) {
            line += ", " + std::to_string(t.Stopped) + " stopped";
        }
        lines.push_back(line + "; " + CountWords(t.Rows, "row"));
    }
    return lines;
}

void RunReport::NoteWithoutRule(const std::string& engine) {
    if (std::find(withoutRule_.begin(), withoutRule_.end(), engine) == withoutRule_.end()) {
        withoutRule_.push_back(engine);
    }
}

std::string ProxiesSetAsideWords(const std::vector<ProxySetAside>& proxies) {
    if (proxies.empty()) {
        return {};
    }
    std::string words = "; " + std::to_string(proxies.size()) +
                        (proxies.size() == 1 ? " proxy set aside: " : " proxies set aside: ");
    for (size_t i = 0; i < proxies.size(); ++i) {
        const ProxySetAside& p = proxies[i];
        words += (i == 0 ? "" : ", ") + p.Proxy + " (" + p.Reason +
                 (p.Times > 1 ? ", " + std::to_string(p.Times) + " times" : "") + ")";
    }
    return words;
}

std::string RunReport::EndText() const {
    return EndTextWithoutProxies() + ProxiesSetAsideWords(setAside_);
}

std::string RunReport::EndTextWithoutProxies() const {
    std::string text = CompletedSearchText(withoutRule_, CompletionText());
    std::vector<std::string> fewer;
    for (const EngineOutcome& outcome : outcomes_) {
        if (!outcome.RuleNote.empty() &&
            std::find(fewer.begin(), fewer.end(), outcome.Engine) == fewer.end()) {
            fewer.push_back(outcome.Engine);
        }
    }
    if (fewer.empty()) {
        return text;
    }
    text += " (result rule kept far fewer links than usual: ";
    for (size_t i = 0; i < fewer.size(); ++i) {
        text += (i == 0 ? "" : ", ") + fewer[i];
    }
    return text + "; use Learn results again)";
}

bool FarFewerThanUsual(const RunReport& report, const std::string& engine, std::size_t kept) {
    std::size_t pages = 0;
    std::size_t links = 0;
    for (const EngineOutcome& outcome : report.Outcomes()) {
        if (outcome.Engine == engine && outcome.Page == 1 &&
            outcome.Verdict == EngineVerdict::Answered) {
            ++pages;
            links += outcome.Links;
        }
    }
    if (pages == 0) {
        return false;
    }
    const double usual = double(links) / double(pages);
    return usual >= 4 && double(kept) * 4 <= usual;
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
        const std::string page =
            outcome.Page > 1 ? ", page " + std::to_string(outcome.Page) : std::string();
        const std::string proxy =
            outcome.Proxy.empty() ? std::string() : "; through " + outcome.Proxy;
        lines.push_back(outcome.Engine + ", \"" + ShortText(outcome.Phrase) + "\"" + page + ": " +
                        VerdictWords(outcome.Verdict) + " - " + OutcomeWords(outcome) + proxy);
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
    case EngineVerdict::Suspended:
        return "suspended";
    case EngineVerdict::Consent:
        return kConsentWords;
    }
    return {};
}

std::string OutcomeWords(const EngineOutcome& outcome) {
    std::string words;
    if (outcome.Status != 0) {
        words = "HTTP " + std::to_string(outcome.Status) + ", " + SizeWords(outcome.PageBytes) +
                ", " + CountWords(outcome.Links, "link") + ", " + CountWords(outcome.Rows, "row");
    }
    // An error answer says all there is in its reason; a page that came says what it held.
    if (!outcome.Reason.empty()) {
        const bool errorAnswer = outcome.Status >= 400;
        words = words.empty() || errorAnswer ? outcome.Reason : outcome.Reason + " (" + words + ")";
    }
    if (outcome.Retries > 0) {
        words += "; asked " + std::to_string(outcome.Retries + 1) + " times";
    }
    if (!outcome.RuleNote.empty()) {
        words += "; " + outcome.RuleNote;
    }
    if (outcome.SuspendedUntil != 0) {
        words += "; not asked again before " + LocalTimeWords(outcome.SuspendedUntil);
    }
    return words;
}

std::string CountWords(std::size_t count, const std::string& thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string SavedChecksWords(const SavedChecks& saved) {
    return "Remembered link checks: " + CountWords(saved.Probes, "redirect probe") + " and " +
           CountWords(saved.Verifications, "verification") + " not asked again";
}

} // namespace vestrel
