// Peak memory and time of the window's Open on hostile saved searches (one enormous address,
// many rows): the click on Open until the result list has been painted, on the offscreen
// platform, each case in a child process of its own.
#include "child_measure.h"
#include "gui/window/result_view.h"
#include "hostile_inputs.h"
#include "shown_window.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sstream>
#include <string>

namespace {

using namespace vestrel;
using namespace vestrel::bench;

void OpenTheWindow() {
    static char name[] = "window_open_gui_bench";
    bench::ShowTheWindow(name);
    QCoreApplication::processEvents();
}

// The path has to be in the script before the click, because click() runs the connected slots
// before it returns.
std::string OpenAndPaint(const std::string& path) {
    test::WindowUnderTest& w = *Shown().window;
    w.script.answers = {QString::fromLocal8Bit(path)};
    w.Find<QAbstractButton>("btnOpen")->click();
    auto* view = w.Find<ResultView>("lvResults");
    // repaint() paints at once where update() would only schedule it, so the painting is done
    // before this function returns.
    view->viewport()->repaint();
    QCoreApplication::processEvents();
    std::ostringstream note;
    note << w.window->Core().Rows().Count() << " rows";
    // An empty list has no first row to read. The note gives the cell's length, not its text, so
    // it stays short even for a huge address.
    if (view->model()->rowCount() > 0) {
        note << ", URL cell shows "
             << view->model()->index(0, 2).data(Qt::DisplayRole).toString().size() << " characters";
    }
    for (const test::DialogCall& call : w.script.Of("error")) {
        note << ", error: " << call.text.toStdString();
    }
    return note.str();
}

void BM_WindowOpenWithOneAddress(benchmark::State& state) {
    const std::string path = SearchWithAddressOf(size_t(state.range(0)) * kMegabyte);
    ReportChild(state, SizeInMb(path), OpenTheWindow, [&path] { return OpenAndPaint(path); });
}
// One iteration opens the file once; manual time replaces the library's own clock with the
// duration reported to it.
BENCHMARK(BM_WindowOpenWithOneAddress)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WindowOpenOfRows(benchmark::State& state) {
    const std::string path = SearchOfRows(size_t(state.range(0)) * kMegabyte);
    ReportChild(state, SizeInMb(path), OpenTheWindow, [&path] { return OpenAndPaint(path); });
}
BENCHMARK(BM_WindowOpenOfRows)
    ->Arg(10) // about 100,000 rows
    ->Arg(100)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
