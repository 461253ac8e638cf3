#include "search/run/engine_pace.h"

#include <algorithm>

namespace vestrel {
namespace {

// No cool-down grows past a day, however often the engine blocks.
constexpr std::chrono::milliseconds kLongestCoolDown = std::chrono::hours(24);

} // namespace

EnginePace::EnginePace(std::chrono::milliseconds pause, std::chrono::milliseconds coolDown)
    : pause_(std::max(pause, std::chrono::milliseconds(0))),
      coolDown_(std::max(coolDown, std::chrono::milliseconds(0))), random_(std::random_device{}()) {
}

EnginePace::Clock::time_point EnginePace::DueAt(const std::string& engine) const {
    const auto found = engines_.find(engine);
    return found == engines_.end() ? Clock::time_point{} : found->second.Due;
}

void EnginePace::Asked(const std::string& engine, Clock::time_point ended) {
    std::uniform_real_distribution<double> spread(0.75, 1.25);
    const auto wait = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(double(pause_.count()) * spread(random_)));
    engines_[engine].Due = ended + wait;
}

void EnginePace::Blocked(const std::string& engine, const std::string& reason,
                         Clock::time_point now) {
    EngineState& state = engines_[engine];
    std::chrono::milliseconds coolDown = coolDown_;
    for (int k = 0; k < state.Blocks && coolDown < kLongestCoolDown; ++k) {
        coolDown *= 2;
    }
    coolDown = std::min(coolDown, kLongestCoolDown);
    ++state.Blocks;
    state.Suspended = Suspension{now + coolDown, reason};
    state.Due = std::max(state.Due, now + coolDown);
}

void EnginePace::RestoreBlock(const std::string& engine, const std::string& reason,
                              Clock::time_point until) {
    EngineState& state = engines_[engine];
    ++state.Blocks;
    state.Suspended = Suspension{until, reason};
    state.Due = std::max(state.Due, until);
}

std::optional<EnginePace::Suspension> EnginePace::SuspendedAt(const std::string& engine,
                                                              Clock::time_point now) const {
    const auto found = engines_.find(engine);
    if (found == engines_.end() || !found->second.Suspended ||
        found->second.Suspended->Until <= now) {
        return std::nullopt;
    }
    return found->second.Suspended;
}

std::size_t EnginePace::SuspendedCount(Clock::time_point now) const {
    return std::size_t(std::count_if(engines_.begin(), engines_.end(), [now](const auto& entry) {
        return entry.second.Suspended && entry.second.Suspended->Until > now;
    }));
}

std::int64_t WallSeconds(EnginePace::Clock::time_point moment) {
    const auto fromNow = moment - EnginePace::Clock::now();
    const auto wall = std::chrono::system_clock::now() +
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(fromNow);
    return std::chrono::duration_cast<std::chrono::seconds>(wall.time_since_epoch()).count();
}

EnginePace::Clock::time_point SteadyMoment(std::int64_t seconds) {
    // The middle of that second: the two clocks are read a moment apart, and WallSeconds of
    // the start itself could fall into the second before.
    const auto wall = std::chrono::system_clock::time_point(std::chrono::seconds(seconds)) +
                      std::chrono::milliseconds(500);
    return EnginePace::Clock::now() + std::chrono::duration_cast<EnginePace::Clock::duration>(
                                          wall - std::chrono::system_clock::now());
}

} // namespace vestrel
