// How often each engine is asked: a pause between two queries to it, varied so that queries do not
// tick like a clock, and a cool-down for an engine that blocked. Steady time, so a clock change
// neither shortens nor stretches a wait. Through a list of proxies each pair of engine and proxy
// (a lane) has a clock and a suspension of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vestrel {

class EnginePace {
public:
    using Clock = std::chrono::steady_clock;

    struct Suspension {
        Clock::time_point Until;
        std::string Reason; // why the engine blocked last
    };

    // The lanes open at a moment (the proxies not set aside); one lane "" unless set.
    using Lanes = std::function<std::vector<std::string>(Clock::time_point)>;

    // A cool-down doubles each time the engine blocks again within the run.
    EnginePace(std::chrono::milliseconds pause, std::chrono::milliseconds coolDown);
    void SetLanes(Lanes lanes) { lanes_ = std::move(lanes); }

    // When the engine may be asked next through the lane that may ask soonest: now for an
    // engine not asked yet.
    Clock::time_point DueAt(const std::string& engine) const;
    // The lane the engine's next query goes through: of those open and not suspended, the one
    // that may ask soonest (the one idle longest when several may); none when no lane is open.
    std::optional<std::string> LaneFor(const std::string& engine, Clock::time_point now) const;
    // The engine's query ended at `ended`: the next waits a pause, varied by up to a quarter.
    void Asked(const std::string& engine, Clock::time_point ended) { Asked(engine, {}, ended); }
    void Asked(const std::string& engine, const std::string& lane, Clock::time_point ended);
    // The engine blocked at `now`: it is not asked again (through that lane) before its
    // cool-down has passed, which ends at the moment returned.
    Clock::time_point Blocked(const std::string& engine, const std::string& reason,
                              Clock::time_point now) {
        return Blocked(engine, {}, reason, now);
    }
    Clock::time_point Blocked(const std::string& engine, const std::string& lane,
                              const std::string& reason, Clock::time_point now);
    // A block of an earlier part of the run, as its journal kept it: counted for the next
    // cool-down, and suspending the engine until `until` (through every lane open now).
    void RestoreBlock(const std::string& engine, const std::string& reason,
                      Clock::time_point until);
    // The engine's suspension while it lasts: every lane open is suspended (the one ending
    // first is told). No lane open is no suspension: the query fails for want of a proxy.
    std::optional<Suspension> SuspendedAt(const std::string& engine, Clock::time_point now) const;
    // How many engines are suspended at `now`.
    std::size_t SuspendedCount(Clock::time_point now) const;

private:
    struct EngineState {
        Clock::time_point Due{};
        int Blocks = 0;
        std::optional<Suspension> Suspended;
    };

    std::vector<std::string> OpenLanes(Clock::time_point now) const;
    const EngineState* Find(const std::string& engine, const std::string& lane) const;
    static bool SuspendedIn(const EngineState* state, Clock::time_point now);

    std::chrono::milliseconds pause_;
    std::chrono::milliseconds coolDown_;
    std::map<std::pair<std::string, std::string>, EngineState> laneStates_;
    std::vector<std::string> engines_; // in the order first paced
    Lanes lanes_;
    std::mt19937 random_;
};

// A steady-clock moment as the wall clock will read it, in seconds since 1970.
std::int64_t WallSeconds(EnginePace::Clock::time_point moment);
// A steady-clock moment at which the wall clock reads `seconds` since 1970 (WallSeconds of it
// gives them back).
EnginePace::Clock::time_point SteadyMoment(std::int64_t seconds);

} // namespace vestrel
