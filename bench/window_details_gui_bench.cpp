// Time and peak memory of the window taking 100,000 rows read from a saved search, with and
// without each row's details (rank, page, title, snippet, found by) and the four columns of the
// details shown, in steps: the file read, its details file read into a store, the rows and the
// store put into the window's list as one block, the list painted; of the window's Open of that
// saved search with and without its details file beside it; and of showing the merged and the
// domains' views of those rows. On the offscreen platform, each case in a child process of its own.
#include "child_measure.h"
#include "documents/details_file.h"
#include "documents/saved_search.h"
#include "gui/window/result_model.h"
#include "gui/window/result_view.h"
#include "hostile_inputs.h"
#include "shown_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vestrel;
using namespace vestrel::bench;

void OpenTheWindow(bool allColumns) {
    static char name[] = "window_details_gui_bench";
    test::WindowUnderTest& w = bench::ShowTheWindow(name);
    if (allColumns) {
        w.Find<ResultView>("lvResults")
            ->SetShownColumns(
                {"Engine", "Phrase", "URL", "Status", "Rank", "Title", "Snippet", "Found by"});
    }
    QCoreApplication::processEvents();
}

// A text of words to copy titles and snippets out of, as a reader copies them out of its file.
const std::string& Prose() {
    static const std::string prose = [] {
        static const char* const kWords[] = {"blue",    "whale",  "largest", "animal", "ocean",
                                             "species", "krill",  "mammal",  "baleen", "facts",
                                             "the",     "of",     "and",     "is",     "known",
                                             "weighs",  "metres", "tonnes",  "feeds",  "migrates"};
        std::mt19937 random(31);
        std::string text;
        while (text.size() < 64 * 1024) {
            text += kWords[random() % 20];
            text += ' ';
        }
        return text;
    }();
    return prose;
}

// Titles of 40 to 80 bytes and snippets of 120 to 200, as real ones; one to three engines.
std::vector<std::optional<ResultDetails>> DetailsFor(const std::vector<ResultRow>& rows) {
    static const char* const kEngines[] = {"Google", "Bing", "DuckDuckGo", "Yahoo", "Brave"};
    const std::string_view prose = Prose();
    std::vector<std::optional<ResultDetails>> details;
    details.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        ResultDetails& d = details.emplace_back(ResultDetails{}).value();
        d.Rank = int(1 + i % 50);
        d.Page = int(1 + (i % 50) / 10);
        const size_t at = (i * 7919) % (prose.size() - 400);
        d.Title = std::string(prose.substr(at, 40 + i % 41));
        d.Snippet = std::string(prose.substr(at + 100, 120 + i % 81));
        d.FoundBy.push_back({rows[i].Caption, d.Rank});
        for (size_t more = i % 3; more > 0; --more) {
            d.FoundBy.push_back({kEngines[(i + more) % 5], int(1 + (i * more) % 50)});
        }
    }
    return details;
}

// The saved search of about 100,000 rows as a copy of its own, with (arg 1) or without (arg 0)
// its details file beside it; opened by the window's Open, until the list is painted.
std::string SavedCopy(bool withDetails) {
    const std::string source = SearchOfRows(10 * kMegabyte);
    const std::string path = InputFolder::Shared().File(
        std::string("open-") + (withDetails ? "with" : "without") + "-details.vsrk");
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(DetailsFilePath(path));
    if (withDetails) {
        // Made in a child, so that the memory it took never shows in the cases' children.
        ChildMeasure made;
        std::string failure;
        const auto write = [&path] {
            const SearchFileReading reading = ReadSearchFile(path);
            WriteDetailsFile(path, reading.Document.Rows, DetailsFor(reading.Document.Rows));
            return std::string();
        };
        if (!MeasureInChild([] {}, write, made, failure)) {
            throw std::runtime_error(failure);
        }
    }
    return path;
}

std::string ReadAndShow(const std::string& path, bool withDetails) {
    test::WindowUnderTest& w = *Shown().window;
    const auto t0 = std::chrono::steady_clock::now();
    SearchFileReading reading = ReadSearchFile(path);
    const auto t1 = std::chrono::steady_clock::now();
    ResultDetailsStore details;
    if (withDetails && !ReadDetailsFile(path, reading.Document.Rows, details)) {
        throw std::runtime_error("the details file was not read");
    }
    const auto t2 = std::chrono::steady_clock::now();
    ResultList& rows = w.window->Core().Rows();
    rows.AppendRows(std::move(reading.Document.Rows), std::move(details));
    const auto t3 = std::chrono::steady_clock::now();
    auto* view = w.Find<ResultView>("lvResults");
    view->viewport()->repaint();
    QCoreApplication::processEvents();
    const auto t4 = std::chrono::steady_clock::now();
    std::ostringstream note;
    const auto ms = [](auto a, auto b) {
        return int(std::chrono::duration<double, std::milli>(b - a).count());
    };
    note << "ms: read " << ms(t0, t1) << ", details " << ms(t1, t2) << ", into the list "
         << ms(t2, t3) << ", paint " << ms(t3, t4) << "; ";
    note << rows.Count() << " rows, " << view->ShownColumns().size() << " columns";
    if (withDetails) {
        note << ", details " << rows.Details().Bytes() / (1024 * 1024) << " MB";
    }
    return note.str();
}

std::string OpenAndPaint(const std::string& path) {
    test::WindowUnderTest& w = *Shown().window;
    w.script.answers = {QString::fromLocal8Bit(path)};
    w.Find<QAbstractButton>("btnOpen")->click();
    auto* view = w.Find<ResultView>("lvResults");
    view->viewport()->repaint();
    QCoreApplication::processEvents();
    const ResultList& rows = w.window->Core().Rows();
    std::ostringstream note;
    note << rows.Count() << " rows, " << rows.Details().size() << " with details, "
         << view->ShownColumns().size() << " columns";
    for (const test::DialogCall& call : w.script.Of("error")) {
        note << ", error: " << call.text.toStdString();
    }
    return note.str();
}

// Arg 0: the saved search alone, the four columns of before; 1: its details file beside it, all
// eight columns shown.
void BM_WindowOpensSavedSearch(benchmark::State& state) {
    const bool withDetails = state.range(0) != 0;
    const std::string path = SavedCopy(withDetails);
    ReportChild(
        state, SizeInMb(path), [withDetails] { OpenTheWindow(withDetails); },
        [&path] { return OpenAndPaint(path); });
}
BENCHMARK(BM_WindowOpensSavedSearch)
    ->ArgName("details")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Arg 0: the rows alone, the four columns of before; 1: with their details, all eight shown.
void BM_WindowShowsRows(benchmark::State& state) {
    const bool withDetails = state.range(0) != 0;
    const std::string path = SavedCopy(withDetails); // about 100,000 rows
    ReportChild(
        state, SizeInMb(path), [withDetails] { OpenTheWindow(withDetails); },
        [&path, withDetails] { return ReadAndShow(path, withDetails); });
}
BENCHMARK(BM_WindowShowsRows)
    ->ArgName("details")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The rows and their details in the window's list beforehand; measured: the switch to the
// merged view (arg 1) or the domains' view (arg 2) until it is painted.
void BM_WindowMergedView(benchmark::State& state) {
    const int view = int(state.range(0));
    const std::string path = SearchOfRows(10 * kMegabyte);
    const auto prepare = [&path] {
        OpenTheWindow(false);
        test::WindowUnderTest& w = *Shown().window;
        SearchFileReading reading = ReadSearchFile(path);
        const std::vector<std::optional<ResultDetails>> details = DetailsFor(reading.Document.Rows);
        w.window->Core().Rows().AppendRows(std::move(reading.Document.Rows), &details);
        QCoreApplication::processEvents();
    };
    ReportChild(state, SizeInMb(path), prepare, [view] {
        test::WindowUnderTest& w = *Shown().window;
        w.Find<QComboBox>("cbView")->setCurrentIndex(view);
        QWidget* shown = w.Find<QWidget>("tvMerged");
        shown->repaint();
        QCoreApplication::processEvents();
        std::ostringstream note;
        note << w.window->Core().Rows().Count() << " rows, "
             << w.Find<QTreeView>("tvMerged")->model()->rowCount()
             << (view == 2 ? " domains" : " results");
        return note.str();
    });
}
BENCHMARK(BM_WindowMergedView)
    ->ArgName("view")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
