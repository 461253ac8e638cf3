/*
 * Spaces out the queries sent to each engine and holds an engine back after it blocks, with
 * separate state for each pair of engine and lane. DueAt tells when an engine may next be asked
 * and LaneFor picks the lane to ask through; Asked and Blocked then write the outcome back into
 * the same lane states that those two read. A suspension ends by comparison with the time passed
 * in, so nothing has to clear it. The last two functions convert between the steady clock used
 * here and wall-clock seconds.
 */
#include "search/run/engine_pace.h"

#include <algorithm>

namespace vestrel {
namespace {

// No cool-down grows past a day, however often the engine blocks.
constexpr std::chrono::milliseconds kLongestCoolDown = std::chrono::hours(24);

} // namespace

// Negative durations become zero, so no wait or cool-down can move a due time backwards.
EnginePace::EnginePace(std::chrono::milliseconds pause, std::chrono::milliseconds coolDown)
    : pause_(std::max(pause, std::chrono::milliseconds(0))),
      coolDown_(std::max(coolDown, std::chrono::milliseconds(0))), random_(std::random_device{}()) {
}

// Without a lanes_ function there is one lane, named by the empty string, so the loops over lanes
// work the same in both cases.
std::vector<std::string> EnginePace::OpenLanes(Clock::time_point now) const {
    return lanes_ ? lanes_(now) : std::vector<std::string>{std::string()};
}

const EnginePace::EngineState* EnginePace::Find(const std::string& engine,
                                                const std::string& lane) const {
    const auto found = laneStates_.find({engine, lane});
    return found == laneStates_.end() ? nullptr : &found->second;
}

// A lane with no state yet counts as free, and a suspension is over at the very moment of Until.
bool EnginePace::SuspendedIn(const EngineState* state, Clock::time_point now) {
    return state != nullptr && state->Suspended && state->Suspended->Until > now;
}

EnginePace::Clock::time_point EnginePace::DueAt(const std::string& engine) const {
    const auto now = Clock::now();
    std::optional<Clock::time_point> soonest;
    for (const std::string& lane : OpenLanes(now)) {
        const EngineState* state = Find(engine, lane);
        if (SuspendedIn(state, now)) {
            continue;
        }
        // A lane never asked is due at the clock's epoch, which makes the engine due at once.
        const Clock::time_point due = state == nullptr ? Clock::time_point{} : state->Due;
        soonest = soonest ? std::min(*soonest, due) : due;
    }
    if (soonest) {
        return *soonest;
    }
    // Every lane suspended: the first to come back. No lane open: now, to fail at once.
    Clock::time_point back = Clock::time_point{};
    for (const std::string& lane : OpenLanes(now)) {
        const EngineState* state = Find(engine, lane);
        back = back == Clock::time_point{} ? state->Due : std::min(back, state->Due);
    }
    return back;
}

// Only a suspension rules a lane out: one whose Due is still ahead can be returned, so waiting for
// DueAt is left to the caller. Gives nothing when no lane is open or all are suspended.
std::optional<std::string> EnginePace::LaneFor(const std::string& engine,
                                               Clock::time_point now) const {
    std::optional<std::string> best;
    Clock::time_point bestDue{};
    for (const std::string& lane : OpenLanes(now)) {
        const EngineState* state = Find(engine, lane);
        if (SuspendedIn(state, now)) {
            continue;
        }
        // Of the lanes that may ask now, the one idle longest: the queries go round the lanes.
        const Clock::time_point due = state == nullptr ? Clock::time_point{} : state->Due;
        // The strict comparison keeps the earlier lane of OpenLanes on a tie.
        if (!best || due < bestDue) {
            best = lane;
            bestDue = due;
        }
    }
    return best;
}

void EnginePace::Asked(const std::string& engine, const std::string& lane,
                       Clock::time_point ended) {
    // The pause varies by a quarter either way: 2000 ms gives a wait of 1500 to 2500 ms, counted
    // from the end of the query.
    std::uniform_real_distribution<double> spread(0.75, 1.25);
    const auto wait = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(double(pause_.count()) * spread(random_)));
    // The list holds an engine once however many lanes it uses, since SuspendedCount counts its
    // entries.
    if (std::find(engines_.begin(), engines_.end(), engine) == engines_.end()) {
        engines_.push_back(engine);
    }
    laneStates_[{engine, lane}].Due = ended + wait;
}

EnginePace::Clock::time_point EnginePace::Blocked(const std::string& engine,
                                                  const std::string& lane,
                                                  const std::string& reason,
                                                  Clock::time_point now) {
    if (std::find(engines_.begin(), engines_.end(), engine) == engines_.end()) {
        engines_.push_back(engine);
    }
    EngineState& state = laneStates_[{engine, lane}];
    std::chrono::milliseconds coolDown = coolDown_;
    // Doubles once for each earlier block of this lane: from 10 hours, the first block gives 10,
    // the second 20, and the third 40, cut to 24 below. Stopping at the cap also keeps a high
    // block count from overflowing the duration.
    for (int k = 0; k < state.Blocks && coolDown < kLongestCoolDown; ++k) {
        coolDown *= 2;
    }
    coolDown = std::min(coolDown, kLongestCoolDown);
    ++state.Blocks;
    state.Suspended = Suspension{now + coolDown, reason};
    state.Due = std::max(state.Due, now + coolDown);
    return now + coolDown;
}

// Suspends the lanes open at the time of the call, so a lane that opens later starts free.
void EnginePace::RestoreBlock(const std::string& engine, const std::string& reason,
                              Clock::time_point until) {
    if (std::find(engines_.begin(), engines_.end(), engine) == engines_.end()) {
        engines_.push_back(engine);
    }
    for (const std::string& lane : OpenLanes(Clock::now())) {
        EngineState& state = laneStates_[{engine, lane}];
        // The restored block counts as an earlier one, so the next cool-down is already doubled,
        // even if `until` has passed.
        ++state.Blocks;
        state.Suspended = Suspension{until, reason};
        state.Due = std::max(state.Due, until);
    }
}

// An engine is suspended only when all its open lanes are; the result is then the suspension that
// ends first. One free lane, or no open lane, gives nothing.
std::optional<EnginePace::Suspension> EnginePace::SuspendedAt(const std::string& engine,
                                                              Clock::time_point now) const {
    std::optional<Suspension> first;
    const std::vector<std::string> lanes = OpenLanes(now);
    for (const std::string& lane : lanes) {
        const EngineState* state = Find(engine, lane);
        if (!SuspendedIn(state, now)) {
            return std::nullopt;
        }
        if (!first || state->Suspended->Until < first->Until) {
            first = state->Suspended;
        }
    }
    return first;
}

std::size_t EnginePace::SuspendedCount(Clock::time_point now) const {
    return std::size_t(std::count_if(engines_.begin(), engines_.end(), [&](const std::string& e) {
        return SuspendedAt(e, now).has_value();
    }));
}

// The steady clock has no fixed relation to the calendar, so the moment is carried over as its
// distance from now.
std::int64_t WallSeconds(EnginePace::Clock::time_point moment) {
    const auto fromNow = moment - EnginePace::Clock::now();
    const auto wall = std::chrono::system_clock::now() +
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(fromNow);
    return std::chrono::duration_cast<std::chrono::seconds>(wall.time_since_epoch()).count();
}

// The inverse of WallSeconds, for turning stored seconds back into a moment that the other methods
// can compare.
EnginePace::Clock::time_point SteadyMoment(std::int64_t seconds) {
    // The middle of that second: the two clocks are read a moment apart, and WallSeconds of
    // the start itself could fall into the second before.
    const auto wall = std::chrono::system_clock::time_point(std::chrono::seconds(seconds)) +
                      std::chrono::milliseconds(500);
    return EnginePace::Clock::now() + std::chrono::duration_cast<EnginePace::Clock::duration>(
                                          wall - std::chrono::system_clock::now());
}

} // namespace vestrel
