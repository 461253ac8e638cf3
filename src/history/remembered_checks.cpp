/*
 * Answers link checks from a batch of unsaved ones first and from the history second, counting
 * each answer as a saved request. Keep fills the batch and Save empties it into the history. The
 * first failure sets problem_, after which neither recalls nor saves touch the history again.
 */
#include "history/remembered_checks.h"

#include "common/errors.h"

#include <ctime>

namespace vestrel {

RememberedChecks::RememberedChecks(const std::string& path, std::chrono::milliseconds busy,
                                   std::chrono::hours age, Clock clock)
    : history_(path, busy), age_(age), clock_(std::move(clock)) {}

std::int64_t RememberedChecks::Now() const {
    return clock_ ? clock_() : std::int64_t(std::time(nullptr));
}

std::optional<std::string> RememberedChecks::Recall(CheckKind kind, const std::string& address) {
    std::optional<std::string> final;
    if (const auto kept = pending_.find({kind, address}); kept != pending_.end()) {
        final = kept->second.Final;
    } else if (problem_.empty()) {
        try {
            // The oldest time still recalled: at 1000000 with an age of 24 hours it is 913600.
            final = history_.RecallCheck(
                kind, address,
                Now() - std::chrono::duration_cast<std::chrono::seconds>(age_).count());
        } catch (const Error& failure) {
            problem_ = failure.what();
        }
    }
    if (final) {
        ++(kind == CheckKind::Probe ? saved_.Probes : saved_.Verifications);
    }
    return final;
}

void RememberedChecks::Keep(CheckKind kind, const std::string& address, const std::string& final) {
    pending_[{kind, address}] = {kind, address, final, Now()};
    if (pending_.size() >= kSaveEvery) {
        Save();
    }
}

void RememberedChecks::Save() {
    if (pending_.empty() || !problem_.empty()) {
        return;
    }
    std::vector<KeptCheck> checks;
    checks.reserve(pending_.size());
    // The checks are moved out, so the map has to be cleared before a Recall looks in it again.
    for (auto& [key, check] : pending_) {
        checks.push_back(std::move(check));
    }
    pending_.clear();
    try {
        history_.KeepChecks(checks, Now() - std::int64_t(kRememberChecksMaxHours) * 3600);
    } catch (const Error& failure) {
        problem_ = failure.what();
    }
}

} // namespace vestrel
