// Vestrel's network work and curl's on the same loopback server, measured alike: the wall time,
// and the CPU of the work alone (the calling thread's for Vestrel, whose servers run on threads
// of their own; the child processes' for curl), reported with their ratios.
#pragma once

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace vestrel::bench {

struct Cost {
    double WallMs = 0;
    double CpuMs = 0;

    Cost& operator+=(const Cost& other) {
        WallMs += other.WallMs;
        CpuMs += other.CpuMs;
        return *this;
    }
};

inline double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

inline double ChildrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

inline double WallMsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The work run on this thread.
inline Cost MeasureOwn(const std::function<void()>& work) {
    const double cpu = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    work();
    return Cost{WallMsSince(start), ThreadCpuMs() - cpu};
}

// A command run to its end; false when it failed.
inline bool MeasureCommand(const std::string& command, Cost& cost) {
    const double cpu = ChildrenCpuMs();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = std::system(command.c_str()) == 0;
    cost += Cost{WallMsSince(start), ChildrenCpuMs() - cpu};
    return ok;
}

inline bool HasCommand(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Per run and per request, for both, and Vestrel's figures as multiples of curl's.
inline void ReportSideBySide(benchmark::State& state, const Cost& own, const Cost& curl,
                             int requestsPerRun) {
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double requests = runs * requestsPerRun;
    state.counters["vestrel_ms"] = own.WallMs / runs;
    state.counters["curl_ms"] = curl.WallMs / runs;
    state.counters["time_ratio"] = curl.WallMs > 0 ? own.WallMs / curl.WallMs : 0;
    state.counters["vestrel_cpu_us_per_req"] = own.CpuMs * 1e3 / requests;
    state.counters["curl_cpu_us_per_req"] = curl.CpuMs * 1e3 / requests;
    state.counters["cpu_ratio"] = curl.CpuMs > 0 ? own.CpuMs / curl.CpuMs : 0;
}

} // namespace vestrel::bench
