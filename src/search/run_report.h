// What each engine did in the last search: a plain value the window shows in its "Last run"
// dialog and any other front end can print.
#pragma once

#include "web/http_request.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vestrel {

enum class EngineVerdict {
    Answered, // a result page with links
    Blocked,  // the engine refused to answer: 403, 429, 503 or a challenge page
    Failed,   // no page, or a page with nothing to harvest
    Stopped,  // Stop ended it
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

    bool Counts() const {
        return Verdict == EngineVerdict::Blocked || Verdict == EngineVerdict::Failed;
    }
    bool operator==(const EngineOutcome&) const = default;
};

// What the run bounds a download by, for the words of a failure.
struct DownloadLimits {
    std::chrono::milliseconds Time{std::chrono::minutes(10)};
    std::uint64_t PageBytes = 100ull * 1024 * 1024; // of a result page or a saved file
};

class RunReport {
public:
    void Clear() { outcomes_.clear(); }
    void Add(EngineOutcome outcome) { outcomes_.push_back(std::move(outcome)); }
    const std::vector<EngineOutcome>& Outcomes() const { return outcomes_; }
    bool Empty() const { return outcomes_.empty(); }

    // "Completed Search", or with the engines that did not answer named, each once with its
    // first reason: "Completed Search - 2 of 6 engines failed: Bing (HTTP 429), Yahoo (cannot
    // resolve host)". Engines are counted by title over every phrase.
    std::string CompletionText() const;
    // One line per outcome: "Bing, "red fox": blocked - HTTP 429".
    std::vector<std::string> Lines() const;

private:
    std::vector<EngineOutcome> outcomes_;
};

// "answered", "blocked", "failed", "stopped".
std::string VerdictWords(EngineVerdict verdict);
// What the outcome came to: "HTTP 200, 12 KB, 40 links, 12 rows", or its reason.
std::string OutcomeWords(const EngineOutcome& outcome);
// Why a request failed, in the user's words ("cannot resolve host", "HTTP 429", ...).
std::string FailureWords(const HttpResult& result, const DownloadLimits& limits);
// "10 minutes", "90 seconds", "250 ms"; "100 MB", "64 KB", "900 bytes".
std::string DurationWords(std::chrono::milliseconds duration);
std::string SizeWords(std::uint64_t bytes);

} // namespace vestrel
