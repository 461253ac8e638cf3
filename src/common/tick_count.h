// The millisecond tick counter, read as an unsigned 32-bit number (it wraps after ~49 days).
#pragma once

#include <chrono>
#include <cstdint>

namespace vestrel {

inline uint32_t TickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}

} // namespace vestrel
