// Link checks remembered from earlier runs: where a redirect probe or a verification of an
// address ended, so that a run need not ask it again. A run without one asks every link.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vestrel {

enum class CheckKind {
    Probe = 1,  // the search's redirect probe: where the address's redirects end
    Verify = 2, // a verification that passed: where its redirects led
};

class CheckMemory {
public:
    virtual ~CheckMemory() = default;
    // Where the last check of this kind of `address` ended, when it is young enough to be used
    // instead of asking; each answer counts as a request saved.
    virtual std::optional<std::string> Recall(CheckKind kind, const std::string& address) = 0;
    // Keeps a check that ended in an answer; a failure is never given, so it is asked again.
    virtual void Keep(CheckKind kind, const std::string& address, const std::string& final) = 0;
};

// The requests a run did not send because it remembered their answer.
struct SavedChecks {
    std::size_t Probes = 0;
    std::size_t Verifications = 0;

    std::size_t Total() const { return Probes + Verifications; }
    bool operator==(const SavedChecks&) const = default;
};

} // namespace vestrel
