// What each engine did in the last search: a plain value the window shows in its "Last run"
// dialog and any other front end can print.
#pragma once

#include "common/check_memory.h"
#include "web/http_request.h"
#include "web/proxy_pool.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vestrel {

enum class EngineVerdict {
    Answered,  // a result page with links
    Blocked,   // the engine refused to answer: 403, 429, 503 or a challenge page
    Failed,    // no page, or a page with nothing to harvest
    Stopped,   // Stop ended it
    Suspended, // not asked: the engine blocked earlier in the run and its cool-down runs
    Consent,   // a consent wall instead of results
};

// One engine asked for one phrase.
struct EngineOutcome {
    std::string Engine; // its title
    std::string Phrase;
    EngineVerdict Verdict = EngineVerdict::Answered;
    int Status = 0;              // of the result page; 0 when none came
    std::uint64_t PageBytes = 0; // of the result page
    std::size_t Links = 0;       // harvested from it
    std::size_t Rows = 0;        // admitted from it
    std::string Reason;          // in the user's words; empty when it answered
    int Retries = 0;             // times the page was asked again after a 429 or 503
    // When a blocked or suspended engine would be asked again, in seconds since 1970; 0 for none.
    std::int64_t SuspendedUntil = 0;
    // Under "Results only": why the engine's rule looks out of date on this page; empty when it
    // kept what it usually keeps.
    std::string RuleNote;
    int Page = 1; // which of the engine's result pages for the phrase
    // The proxy the page was asked through, without its password; empty for none.
    std::string Proxy;

    // Whether the engine did not answer the phrase.
    bool Counts() const {
        return Verdict == EngineVerdict::Blocked || Verdict == EngineVerdict::Failed ||
               Verdict == EngineVerdict::Suspended || Verdict == EngineVerdict::Consent;
    }
    bool operator==(const EngineOutcome&) const = default;
};

class RunReport {
public:
    void Add(EngineOutcome outcome) { outcomes_.push_back(std::move(outcome)); }
    const std::vector<EngineOutcome>& Outcomes() const { return outcomes_; }
    bool Empty() const { return outcomes_.empty(); }
    // Under "Results only": an engine asked that has no (readable) result rule, so every link
    // of it was listed. Each is kept once, in the order first asked.
    void NoteWithoutRule(const std::string& engine);
    const std::vector<std::string>& EnginesWithoutRule() const { return withoutRule_; }
    // The proxies of the list that failed during the run, and what happened.
    void SetProxiesSetAside(std::vector<ProxySetAside> proxies) { setAside_ = std::move(proxies); }
    const std::vector<ProxySetAside>& ProxiesSetAside() const { return setAside_; }
    // The requests the run did not send, as it remembered their answers from earlier runs.
    void SetSavedChecks(const SavedChecks& saved) { saved_ = saved; }
    const SavedChecks& Saved() const { return saved_; }

    // "Completed Search", or with the engines that did not answer named, each once with its
    // first reason: "Completed Search - 2 of 6 engines failed: Bing (HTTP 429), Yahoo (cannot
    // resolve host)". Engines are counted by title over every phrase.
    // An engine suspended is named apart: "...; 1 of 3 engines suspended: Bing (CAPTCHA page)".
    std::string CompletionText() const;
    // Whether some engine failed, blocked or was suspended for some phrase.
    bool AnyEngineFailed() const;
    // One line per engine, in the order first asked: "Bing: 18 pages answered, 1 blocked,
    // 0 failed, 1 suspended; 240 rows".
    std::vector<std::string> EngineSummaries() const;
    // One line per outcome: "Bing, "red fox": blocked - HTTP 429".
    std::vector<std::string> Lines() const;
    // The status text at the end of a search: the completion text, the engines without a rule
    // (CompletedSearchText), those whose rule kept far fewer links than usual, and the proxies
    // set aside (ProxiesSetAsideWords).
    std::string EndText() const;

private:
    std::string EndTextWithoutProxies() const;

    std::vector<EngineOutcome> outcomes_;
    std::vector<std::string> withoutRule_;
    std::vector<ProxySetAside> setAside_;
    SavedChecks saved_;
};

// "; 1 proxy set aside: http://127.0.0.1:3128 (proxy refused the connection)"; empty for none.
std::string ProxiesSetAsideWords(const std::vector<ProxySetAside>& proxies);

// "Remembered link checks: 40 redirect probes and 12 verifications not asked again".
std::string SavedChecksWords(const SavedChecks& saved);

// The status text at the end of a search: the run's completion ("Completed Search", or which
// engines failed), and under "Results only" the engines that had no result rule, whose every
// link was listed.
std::string CompletedSearchText(const std::vector<std::string>& enginesWithoutRule,
                                std::string completion = "Completed Search");

// Why a result rule looks out of date: it kept nothing of a page with links, or far fewer links
// than on the engine's other pages in the run.
inline constexpr const char* kRuleKeptNothing =
    "the result rule kept no link: the engine's pages may have changed; use Learn results again";
inline constexpr const char* kRuleKeptFewer =
    "the result rule kept far fewer links than on the engine's other pages: its pages may have "
    "changed; use Learn results again";

// Whether `kept` links are far fewer than the engine's answered first pages of the report kept
// on average (a quarter or less of at least four); later pages hold fewer results by nature.
bool FarFewerThanUsual(const RunReport& report, const std::string& engine, std::size_t kept);

// "1 row", "3 rows".
std::string CountWords(std::size_t count, const std::string& thing);
// "answered", "blocked", "failed", "stopped", "suspended", "consent page".
std::string VerdictWords(EngineVerdict verdict);
// What the outcome came to: "HTTP 200, 12 KB, 40 links, 12 rows", or its reason.
std::string OutcomeWords(const EngineOutcome& outcome);
} // namespace vestrel
