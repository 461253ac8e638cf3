// How a command-line run shows itself on standard error: a progress bar on a terminal, plain
// status lines otherwise, nothing when quiet; and Ctrl-C heard as Stop.
#pragma once

#include "common/run_port.h"
#include "search/run/search_run.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace vestrel {

enum class ProgressStyle { Bar, Lines, Quiet };

// What the bar shows beside the counts, asked for at every redraw.
struct ProgressContext {
    std::function<std::string()> Engine; // the engine being queried; empty for none
    std::function<size_t()> Rows;        // the rows listed so far
    // How far a search has come; nothing outside one. The bar then counts phrases.
    std::function<std::optional<RunProgress>()> Run;
};

class TerminalPort : public RunPort {
public:
    TerminalPort(ProgressStyle style, std::FILE* out);
    ~TerminalPort() override;
    TerminalPort(const TerminalPort&) = delete;
    TerminalPort& operator=(const TerminalPort&) = delete;

    // Bar on a terminal, lines on anything else, unless quiet.
    static ProgressStyle StyleFor(std::FILE* out, bool quiet);

    void SetContext(ProgressContext context) { context_ = std::move(context); }
    // What a Ctrl-C press does (the run's Stop); called once, from the pump.
    void SetStop(std::function<void()> stop) { stop_ = std::move(stop); }

    void SetStatusText(const std::string& text) override;
    void SetProgressMax(int max) override;
    void SetProgressPosition(int position) override;
    void SetBusy(bool) override {}
    void ProcessMessages() override;

    // On plain lines: a line each time a phrase is done, from the pump, and for the last phrase
    // from the command once the search has ended.
    void ShowPhraseDone(const std::optional<RunProgress>& progress);
    // Clears the bar so that what follows starts on a line of its own.
    void Finish();
    // The end of a run: the bar gives way to the last status text, which stays on the terminal
    // ("Completed Search"), as the plain lines show it already.
    void Conclude();

private:
    void Redraw();

    ProgressStyle style_;
    std::FILE* out_;
    ProgressContext context_;
    std::function<void()> stop_;
    bool stopped_ = false;
    std::string status_;
    std::string lastLine_;
    int max_ = 0;
    int position_ = 0;
    size_t phrasesShown_ = 0;
    bool barShown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

} // namespace vestrel
