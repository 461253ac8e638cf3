// Peak resident memory and time of one piece of work, measured in a child process of its own so
// that what one case left in the heap never shows in the next.
#pragma once

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vestrel::bench {

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
inline double StatusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0; // kB
        }
    }
    return 0;
}

// Sets the peak resident memory back to what is resident now.
inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct ChildMeasure {
    double seconds = 0;
    double peakMb = 0;     // the child's peak resident memory during the work
    double baselineMb = 0; // resident just before the work began
    std::string note;      // what the work said (an error text, a count)
};

// `prepare` runs first in the child (a window to open, say) and is not measured; `work` is,
// and returns a note for the report.
inline bool MeasureInChild(const std::function<void()>& prepare,
                           const std::function<std::string()>& work, ChildMeasure& out,
                           std::string& failure) {
    // For a heap profiler, which follows no fork: the work in this process, measured the same.
    if (std::getenv("VESTREL_BENCH_IN_PROCESS") != nullptr) {
        prepare();
        ResetPeak();
        out.baselineMb = StatusMegabytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        out.note = work();
        out.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.peakMb = StatusMegabytes("VmHWM");
        return true;
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        failure = "no pipe";
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        failure = "no fork";
        return false;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        std::ostringstream report;
        try {
            prepare();
            ResetPeak();
            const double baseline = StatusMegabytes("VmRSS");
            const auto start = std::chrono::steady_clock::now();
            std::string note = work();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            report << took.count() << ' ' << StatusMegabytes("VmHWM") << ' ' << baseline << ' '
                   << note;
        } catch (const std::exception& e) {
            report << "failed " << e.what();
        }
        const std::string text = report.str();
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, size_t(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        failure = "the child ended by signal " + std::to_string(WTERMSIG(status));
        return false;
    }
    std::istringstream in(text);
    std::string first;
    in >> first;
    if (first == "failed" || first.empty()) {
        failure = text.empty() ? "no report" : text;
        return false;
    }
    out.seconds = std::strtod(first.c_str(), nullptr);
    in >> out.peakMb >> out.baselineMb;
    in >> std::ws;
    std::getline(in, out.note);
    return true;
}

// One run of the work per benchmark case, its figures as counters: time as the iteration time,
// peak and the rise over the baseline in MB, and that rise per MB of input.
inline void ReportChild(benchmark::State& state, double inputMb,
                        const std::function<void()>& prepare,
                        const std::function<std::string()>& work) {
    for (auto _ : state) {
        ChildMeasure m;
        std::string failure;
        if (!MeasureInChild(prepare, work, m, failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(m.seconds);
        state.counters["input_MB"] = inputMb;
        state.counters["peak_MB"] = m.peakMb;
        state.counters["rise_MB"] = m.peakMb - m.baselineMb;
        state.counters["rise_per_input"] = (m.peakMb - m.baselineMb) / inputMb;
        state.SetLabel(m.note);
    }
}

} // namespace vestrel::bench
