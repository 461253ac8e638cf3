// Link checks remembered in the run history for a number of hours: a run recalls what an
// earlier run (or itself) found of an address, and keeps what it finds for the next.
#pragma once

#include "common/check_memory.h"
#include "history/run_history.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vestrel {

// The hours a check may be remembered, 0 for none (the default); a check older than the
// longest is forgotten.
inline constexpr int kRememberChecksMaxHours = 24 * 365;

// Said before a HistoryError's words when checks could not be recalled or kept: "cannot
// remember link checks in the history FILE: ...".
inline constexpr const char* kChecksNotRemembered = "cannot remember link checks in the ";

class RememberedChecks : public CheckMemory {
public:
    using Clock = std::function<std::int64_t()>; // seconds since 1970

    // Opens the history (HistoryError when it cannot be used); checks younger than `age` are
    // used. The history stays open while the object lives.
    RememberedChecks(const std::string& path, std::chrono::milliseconds busy,
                     std::chrono::hours age, Clock clock = {});

    std::optional<std::string> Recall(CheckKind kind, const std::string& address) override;
    // Kept checks reach the history in blocks of this many, and the rest at Save: a pass over
    // a million links holds no more than a block of addresses.
    static constexpr std::size_t kSaveEvery = 4096;

    void Keep(CheckKind kind, const std::string& address, const std::string& final) override;

    // Writes the checks kept since the last save in one transaction. A history that cannot be
    // read or written is told as its HistoryError's words once, and then left alone: every
    // later link is asked.
    void Save();
    // The requests the recalls saved.
    const SavedChecks& Saved() const { return saved_; }
    // Why the history could not be used; empty while it could.
    const std::string& Problem() const { return problem_; }

private:
    std::int64_t Now() const;

    RunHistory history_;
    std::chrono::hours age_;
    Clock clock_;
    // Kept and not yet saved; recalled first, so a pass sees what the search just found.
    std::map<std::pair<CheckKind, std::string>, KeptCheck> pending_;
    SavedChecks saved_;
    std::string problem_;
};

} // namespace vestrel
