// How often each engine is asked: a pause between two queries to it, varied so that queries do not
// tick like a clock, and a cool-down for an engine that blocked. Steady time, so a clock change
// neither shortens nor stretches a wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>

namespace vestrel {

class EnginePace {
public:
    using Clock = std::chrono::steady_clock;

    struct Suspension {
        Clock::time_point Until;
        std::string Reason; // why the engine blocked last
    };

    // A cool-down doubles each time the engine blocks again within the run.
    EnginePace(std::chrono::milliseconds pause, std::chrono::milliseconds coolDown);

    // When the engine may be asked next: now for an engine not asked yet.
    Clock::time_point DueAt(const std::string& engine) const;
    // The engine's query ended at `ended`: the next waits a pause, varied by up to a quarter.
    void Asked(const std::string& engine, Clock::time_point ended);
    // The engine blocked at `now`: it is not asked again before its cool-down has passed.
    void Blocked(const std::string& engine, const std::string& reason, Clock::time_point now);
    // A block of an earlier part of the run, as its journal kept it: counted for the next
    // cool-down, and suspending the engine until `until`.
    void RestoreBlock(const std::string& engine, const std::string& reason,
                      Clock::time_point until);
    // The engine's suspension while it lasts.
    std::optional<Suspension> SuspendedAt(const std::string& engine, Clock::time_point now) const;
    // How many engines are suspended at `now`.
    std::size_t SuspendedCount(Clock::time_point now) const;

private:
    struct EngineState {
        Clock::time_point Due{};
        int Blocks = 0;
        std::optional<Suspension> Suspended;
    };

    std::chrono::milliseconds pause_;
    std::chrono::milliseconds coolDown_;
    std::map<std::string, EngineState> engines_;
    std::mt19937 random_;
};

// A steady-clock moment as the wall clock will read it, in seconds since 1970.
std::int64_t WallSeconds(EnginePace::Clock::time_point moment);
// A steady-clock moment at which the wall clock reads `seconds` since 1970 (WallSeconds of it
// gives them back).
EnginePace::Clock::time_point SteadyMoment(std::int64_t seconds);

} // namespace vestrel
