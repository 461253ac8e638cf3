/*
 * Turns status, position and pump calls into output on one stream. Redraw acts in Bar style alone
 * and builds the whole line anew from the stored fields and the context's callbacks, while Lines
 * style prints from SetStatusText and ShowPhraseDone. ProcessMessages is where an interrupt is
 * noticed and the stop callback runs, so a run has to call it regularly. Redraw sets barShown_ and
 * Finish resets it, which makes Finish a no-op when no bar is on screen.
 */
#include "cli/terminal_port.h"

#include "cli/interrupt.h"
#include "common/short_text.h"

#include <algorithm>
#include <unistd.h>

namespace vestrel {
namespace {

constexpr int kBarWidth = 24;
// A search's bar leaves room for its counts.
constexpr int kSearchBarWidth = 10;
// A terminal redraw costs more than the work between two steps of a fast run.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
// The bar line is cut here so that it never wraps on a common terminal.
constexpr size_t kBarLineLimit = 78;

} // namespace

TerminalPort::TerminalPort(ProgressStyle style, std::FILE* out) : style_(style), out_(out) {}

TerminalPort::~TerminalPort() {
    // A bar still on screen is erased here, so the stream must stay open as long as this object
    // lives.
    Finish();
}

ProgressStyle TerminalPort::StyleFor(std::FILE* out, bool quiet) {
    if (quiet) {
        return ProgressStyle::Quiet;
    }
    return isatty(fileno(out)) ? ProgressStyle::Bar : ProgressStyle::Lines;
}

void TerminalPort::SetStatusText(const std::string& text) {
    status_ = ShortText(text);
    if (style_ == ProgressStyle::Lines) {
        // Repeating the last printed status adds no line, and an empty status prints nothing.
        if (!status_.empty() && status_ != lastLine_) {
            std::fprintf(out_, "%s\n", status_.c_str());
            std::fflush(out_);
            lastLine_ = status_;
        }
        return;
    }
    Redraw();
}

void TerminalPort::SetProgressMax(int max) {
    max_ = max;
}

void TerminalPort::SetProgressPosition(int position) {
    position_ = position;
    Redraw();
}

void TerminalPort::ProcessMessages() {
    // stopped_ latches the first interrupt, so later pumps neither repeat the message nor call
    // stop_ again.
    if (!stopped_ && Interrupted()) {
        stopped_ = true;
        if (style_ != ProgressStyle::Quiet) {
            Finish();
            std::fprintf(out_, "Stopping (press Ctrl-C again to end at once)\n");
            std::fflush(out_);
        }
        if (stop_) {
            stop_();
        }
    }
    if (context_.Run) {
        ShowPhraseDone(context_.Run());
    }
    Redraw();
}

void TerminalPort::ShowPhraseDone(const std::optional<RunProgress>& progress) {
    if (style_ != ProgressStyle::Lines) {
        return;
    }
    // Only a higher count prints: going from 2 to 5 between pumps gives one line, and handing over
    // 5 again gives none.
    if (progress && progress->PhrasesDone > phrasesShown_) {
        phrasesShown_ = progress->PhrasesDone;
        std::fprintf(out_, "%s\n", ProgressWords(*progress).c_str());
        std::fflush(out_);
    }
}

void TerminalPort::Finish() {
    if (barShown_) {
        std::fprintf(out_, "\r\x1b[K");
        std::fflush(out_);
        barShown_ = false;
    }
}

void TerminalPort::Conclude() {
    // Read before Finish, which resets the flag.
    const bool shown = barShown_;
    Finish();
    if (shown && !status_.empty()) {
        std::fprintf(out_, "%s\n", status_.c_str());
        std::fflush(out_);
    }
}

void TerminalPort::Redraw() {
    if (style_ != ProgressStyle::Bar) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // A skipped draw loses nothing, since the fields are already stored and the next draw shows
    // them. After Finish the bar returns without waiting.
    if (barShown_ && now - lastDraw_ < kRedrawEvery) {
        return;
    }
    lastDraw_ = now;
    const std::optional<RunProgress> run = context_.Run ? context_.Run() : std::nullopt;
    // Positions count from 0 and max_ is the last one: with max_ 9 and position 4, done is 5 of 10
    // and 12 of 24 cells fill. With max_ 0 the bar stays empty.
    int total = std::max(max_ + 1, 1);
    int done = std::clamp(position_ + 1, 0, total);
    int width = kBarWidth;
    int filled = max_ > 0 ? done * width / total : 0;
    if (run) {
        // A search's bar counts phrases, so it never jumps back at a page.
        total = std::max(int(run->Phrases), 1);
        done = std::clamp(int(run->PhrasesDone), 0, total);
        width = kSearchBarWidth;
        filled = done * width / total;
    }
    std::string line =
        "[" + std::string(size_t(filled), '#') + std::string(size_t(width - filled), '-') + "] ";
    if (run) {
        line += ProgressWords(*run) + " ";
    } else {
        if (max_ > 0) {
            line += std::to_string(done) + "/" + std::to_string(total) + " ";
        }
        if (context_.Rows) {
            line += std::to_string(context_.Rows()) + " rows ";
        }
    }
    if (context_.Engine) {
        const std::string engine = context_.Engine();
        if (!engine.empty()) {
            line += engine + ": ";
        }
    }
    line += status_;
    if (line.size() > kBarLineLimit) {
        // Cut before a character, never inside one.
        size_t cut = kBarLineLimit;
        // UTF-8 continuation bytes have 10 as their top bits, so the cut backs up to the first
        // byte of a character.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        line.resize(cut);
    }
    // Returns to the line's start, writes over the old text and erases what a longer earlier line
    // left behind.
    std::fprintf(out_, "\r%s\x1b[K", line.c_str());
    std::fflush(out_);
    barShown_ = true;
}

} // namespace vestrel
