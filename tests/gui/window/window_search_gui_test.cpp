// Searches run from the window against the local test server: Go, Stop, and what a click
// during a run may and may not do.
#include "gui/window/busy_animation.h"
#include "gui/window/file_name_edit.h"
#include "gui/window/main_window.h"
#include "gui/window/result_view.h"
#include "support/capture_server.h"
#include "support/small_tmpfs.h"
#include "support/test_server.h"
#include "window_fixture.h"
#include "window_search_helpers.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <chrono>

using namespace vestrel;
using namespace vestrel::test;
using namespace std::chrono_literals;

class WindowSearchTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ClearSettings(); }

    void searchFillsTheList();
    void multipleFileSearchEmptiesTheFileField();
    void stopDuringASlowPage();
    void secondLongCommandDuringARunIsRefused();
    void closeDuringARunWaitsForTheRunToEnd();
    void stopDuringRepeatsBehindASilentLinkEndsPromptly();
    void closeDuringRepeatsBehindASilentLinkClosesTheWindow_data();
    void closeDuringRepeatsBehindASilentLinkClosesTheWindow();
    void aWaitingCloseAbortsARequestStartedAfterIt();
    void aSearchIntoAFullCacheFolderSaysSo();

private:
    // A page whose first link goes to `silent`, followed by 1000 repeats of it (bare "A" tags):
    // an engine line for it on the test server, and one after it that must not be asked.
    void ServeRepeats(const ProgramFolder& folder, const CaptureServer& silent);
    // An engine whose page takes 20 s, and one after it that answers at once.
    void ServeSlowThenNext(const ProgramFolder& folder);

    // One server for the whole test object: its routes and request log outlive a single test, so a
    // test that compares the log has it cleared first.
    TestServer server_;
};

namespace {

// Answers the first probe, then says nothing: a later probe would wait the stall time.
std::vector<CaptureServer::Reply> SilentAfterFirst() {
    return {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", ""};
}

// Far below the client's stall time: the run ended because of the click, not a time-out.
constexpr qint64 kPromptMs = 5000;

} // namespace

// The first engine lists "/Listed" (answered). The second lists "/listed", a repeat in another
// letter case that the run has not probed, behind a server that no longer answers, and then
// 1000 bare tags repeating it. A third engine follows.
void WindowSearchTest::ServeRepeats(const ProgramFolder& folder, const CaptureServer& silent) {
    server_.ClearRequests();
    // The target differs from the second page's link in one letter only, /Listed against /listed:
    // they are probed separately, yet the run ends with one row.
    server_.Get("/listed", TestServer::Text("<a href=\"" + silent.BaseUrl() + "/Listed\">a</a>"));
    std::string page = "<html><body><a href=\"" + silent.BaseUrl() + "/listed\">first</a>\n";
    for (int i = 0; i < 1000; ++i) {
        // Without an href the tag repeats the link before it, so each one could cost another probe
        // of the silent server if the run went on.
        page += "<a>again</a>\n";
    }
    server_.Get("/repeats", TestServer::Text(page + "</body></html>\n"));
    server_.Get("/next", TestServer::Text(Page(server_, {"/n"})));
    // The order carries the test: the first engine's row must exist before the second's links are
    // judged as repeats, and the third shows whether the run went on to another engine's links.
    folder.WriteEngines({EngineLine(server_, "Listed", "/listed"),
                         EngineLine(server_, "Repeats", "/repeats"),
                         EngineLine(server_, "Next", "/next")});
    folder.WriteExclusions({});
}

void WindowSearchTest::ServeSlowThenNext(const ProgramFolder& folder) {
    server_.ClearRequests();
    server_.Get("/slow", server_.SlowBody(20s, Page(server_, {"/late"})));
    server_.Get("/next", TestServer::Text(Page(server_, {"/n"})));
    folder.WriteEngines(
        {EngineLine(server_, "Slow", "/slow"), EngineLine(server_, "Next", "/next")});
    folder.WriteExclusions({});
}

void WindowSearchTest::searchFillsTheList() {
    server_.ClearRequests();
    server_.Get("/serp", TestServer::Text(Page(server_, {"/a", "/b", "/c"})));
    server_.Get("/other", TestServer::Text(Page(server_, {"/z"})));
    const ProgramFolder folder;
    folder.WriteEngines(
        {EngineLine(server_, "Local", "/serp"), EngineLine(server_, "Unticked", "/other")});
    folder.WriteExclusions({});
    WindowUnderTest w(folder);
    w.Start();
    // Items stand in the order of the engine file, so item 1 is "Unticked"; its page must be
    // missing from the request log below.
    w.Find<QListWidget>("lbEngines")->item(1)->setCheckState(Qt::Unchecked);
    w.Find<QLineEdit>("txtKeywords")->setText("red fox");
    // Whole-phrase search puts quotes into the query only: the server sees %22red+fox%22, while
    // the rows keep the bare red fox.
    w.Find<QCheckBox>("chkWhole1")->setChecked(true);

    Click(w, "btnGo");

    const ResultList& rows = w.window->Core().Rows();
    QCOMPARE(rows.Count(), size_t(3));
    const std::vector<std::string> paths = {"/a", "/b", "/c"};
    for (size_t i = 0; i < rows.Count(); ++i) {
        QCOMPARE(rows.At(i).Caption, std::string("Local"));
        QCOMPARE(rows.At(i).Phrase, std::string("red fox"));
        QCOMPARE(rows.At(i).Url, server_.Url(paths[i]));
        QCOMPARE(rows.At(i).Status, std::string("Pending"));
    }
    auto* view = w.Find<ResultView>("lvResults");
    QCOMPARE(view->model()->rowCount(), 3);
    QCOMPARE(view->model()->index(1, 2).data().toString(),
             QString::fromStdString(server_.Url("/b")));
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
    QVERIFY(!w.Find<BusyAnimation>("sysAni")->Active());
    QCOMPARE(Requested(server_, "GET"), std::vector<std::string>{"/serp?q=%22red+fox%22"});
    QVERIFY(!w.window->LongOperationRunning());
    QVERIFY(w.script.calls.empty());
}

void WindowSearchTest::multipleFileSearchEmptiesTheFileField() {
    server_.ClearRequests();
    server_.Get("/serp", TestServer::Text(Page(server_, {"/a"})));
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Local", "/serp")});
    folder.WriteExclusions({});
    const std::string phrases = folder.WriteFile("phrases.txt", {"one", "two words"});
    WindowUnderTest w(folder);
    w.Start();
    Click(w, "chkMulti");
    w.Find<FileNameEdit>("feFilename")->setText(QString::fromLocal8Bit(phrases));
    // Must play no part in multiple-file mode: neither request below carries this word.
    w.Find<QLineEdit>("txtKeywords")->setText("unused");

    Click(w, "btnGo");

    // One engine, so the log order is the order of the phrases in the file, and an unsorted
    // comparison holds.
    QCOMPARE(Requested(server_, "GET"),
             (std::vector<std::string>{"/serp?q=one", "/serp?q=two+words"}));
    QCOMPARE(w.window->Core().Rows().Count(), size_t(1)); // the second phrase's is a duplicate
    QCOMPARE(w.Find<FileNameEdit>("feFilename")->text(), QString());
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
}

void WindowSearchTest::stopDuringASlowPage() {
    const ProgramFolder folder;
    ServeSlowThenNext(folder);
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    bool busyDuringRun = false;
    Later(w, 300ms, [&] {
        busyDuringRun = w.Find<BusyAnimation>("sysAni")->Active();
        Click(w, "btnStop");
    });

    Click(w, "btnGo");

    QVERIFY(busyDuringRun);
    // The next engine's page was asked beside the slow one; its turn never came. A page the
    // stopped run had sent may reach the server's handler only after the run ended: the checks
    // of what the server saw wait for it.
    QTRY_COMPARE(RequestedSorted(server_, "GET"),
                 (std::vector<std::string>{"/next?q=fox", "/slow?q=fox"}));
    QCOMPARE(w.window->Core().Rows().Count(), size_t(0));
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
    QVERIFY(!w.Find<BusyAnimation>("sysAni")->Active());
    QVERIFY(w.script.Of("error").empty());
}

void WindowSearchTest::secondLongCommandDuringARunIsRefused() {
    server_.ClearRequests();
    server_.Get("/slow", server_.SlowBody(20s, Page(server_, {"/late"})));
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Slow", "/slow")});
    folder.WriteExclusions({});
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    w.window->Core().Rows().Append({"Earlier", "fox", "http://earlier.example/", "Pending", 0});
    QString statusAfterSecondGo;
    size_t rowsAfterDel = 0;
    // The timers fire by delay, not in the order written: at 100 ms a row is added and selected,
    // at 200 ms Go and Del are clicked, at 300 ms the rows are counted and at 400 ms Stop ends the
    // run.
    Later(w, 200ms, [&] {
        Click(w, "btnGo");
        statusAfterSecondGo = w.window->StatusText();
        Click(w, "btnDel");
    });
    Later(w, 400ms, [&] { Click(w, "btnStop"); });
    // Go empties the list first; Del is tried on a row added by hand during the run.
    Later(w, 100ms, [&] {
        w.window->Core().Rows().Append({"Hand", "fox", "http://hand.example/", "Pending", 0});
        // Gives Del a row to act on; with no selection an unchanged count would prove nothing.
        w.Find<ResultView>("lvResults")->selectRow(0);
    });
    Later(w, 300ms, [&] { rowsAfterDel = w.window->Core().Rows().Count(); });

    Click(w, "btnGo");

    QCOMPARE(statusAfterSecondGo, QString("Busy - press Stop first"));
    // One row tells two things: "Earlier" went when the first Go emptied the list, which would
    // otherwise leave 2, and Del did not remove "Hand", which would leave 0.
    QCOMPARE(rowsAfterDel, size_t(1));
    QCOMPARE(Requested(server_, "GET"), std::vector<std::string>{"/slow?q=fox"});
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
}

void WindowSearchTest::closeDuringARunWaitsForTheRunToEnd() {
    const ProgramFolder folder;
    ServeSlowThenNext(folder);
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    bool visibleAfterClose = false;
    Later(w, 300ms, [&] {
        w.window->close();
        visibleAfterClose = w.window->isVisible();
    });

    Click(w, "btnGo");

    QVERIFY(visibleAfterClose); // the run was still under way: the close waited
    QTRY_COMPARE(RequestedSorted(server_, "GET"),
                 (std::vector<std::string>{"/next?q=fox", "/slow?q=fox"}));
    QTRY_VERIFY(!w.window->isVisible());
}

void WindowSearchTest::stopDuringRepeatsBehindASilentLinkEndsPromptly() {
    CaptureServer silent(SilentAfterFirst());
    const ProgramFolder folder;
    ServeRepeats(folder, silent);
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    QElapsedTimer sinceStop;
    WhenTrue(
        w, [&] { return silent.Requests().size() == 2; },
        [&] {
            sinceStop.start();
            Click(w, "btnStop");
        });

    Click(w, "btnGo");

    QVERIFY(sinceStop.isValid());
    QVERIFY2(sinceStop.elapsed() < kPromptMs, "the run went on after Stop");
    QVERIFY(kPromptMs < w.window->Core().Net().Timeouts.Stall.count());
    QCOMPARE(silent.Requests().size(), size_t(2)); // no probe after Stop
    QCOMPARE(w.window->Core().Rows().Count(), size_t(1));
    // The three engines' pages were asked side by side; the third's links never came to turn.
    QTRY_COMPARE(RequestedSorted(server_, "GET"),
                 (std::vector<std::string>{"/listed?q=fox", "/next?q=fox", "/repeats?q=fox"}));
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
    QVERIFY(!w.Find<BusyAnimation>("sysAni")->Active());
}

void WindowSearchTest::closeDuringRepeatsBehindASilentLinkClosesTheWindow_data() {
    QTest::addColumn<bool>("stopFirst");
    QTest::newRow("close alone") << false;
    // This row covers a close that finds Stop already requested: it must still wait for the run
    // and then shut the window.
    QTest::newRow("Stop, then close") << true;
}

void WindowSearchTest::closeDuringRepeatsBehindASilentLinkClosesTheWindow() {
    QFETCH(bool, stopFirst);
    CaptureServer silent(SilentAfterFirst());
    const ProgramFolder folder;
    ServeRepeats(folder, silent);
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QElapsedTimer sinceClose;
    bool visibleAfterClose = false;
    WhenTrue(
        w, [&] { return silent.Requests().size() == 2; },
        [&] {
            if (stopFirst) {
                Click(w, "btnStop");
            }
            sinceClose.start();
            w.window->close();
            visibleAfterClose = w.window->isVisible();
        });

    Click(w, "btnGo");

    QVERIFY(sinceClose.isValid());
    QVERIFY(visibleAfterClose); // the close waited for the run
    QVERIFY2(sinceClose.elapsed() < kPromptMs, "the run went on after the close");
    QCOMPARE(silent.Requests().size(), size_t(2));
    // The three engines' pages were asked side by side; the third's links never came to turn.
    QTRY_COMPARE(RequestedSorted(server_, "GET"),
                 (std::vector<std::string>{"/listed?q=fox", "/next?q=fox", "/repeats?q=fox"}));
    QTRY_VERIFY(!w.window->isVisible());
}

// While a close waits for the long operation, every request the operation still starts is
// aborted at the first pump, even when Stop was pressed already.
void WindowSearchTest::aWaitingCloseAbortsARequestStartedAfterIt() {
    CaptureServer silent("");
    StartedWindow started({});
    WindowUnderTest& w = started.w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    bool stoppedByClose = false;
    bool failed = false;
    qint64 waitedMs = -1;

    w.window->RunLongCommand([&] {
        Session& session = w.window->Core();
        w.window->close();
        stoppedByClose = session.StopRequested();
        QElapsedTimer waited;
        waited.start();
        Network& net = session.Net();
        failed = !net.Fetch(net.Request(HttpMethod::Head, silent.BaseUrl() + "/")).Succeeded();
        waitedMs = waited.elapsed();
    });

    QVERIFY(stoppedByClose);
    QVERIFY(failed);
    QVERIFY2(waitedMs < kPromptMs, "the request waited for its time-out");
    QTRY_VERIFY(!w.window->isVisible());
}

void WindowSearchTest::aSearchIntoAFullCacheFolderSaysSo() {
    server_.ClearRequests();
    server_.Get("/serp", TestServer::Text(Page(server_, {"/a"})));
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Local", "/serp")});
    folder.WriteExclusions({});
    const std::string cache = folder.File("cache");
    // Declared between folder and w, so destruction runs window, disk, folder: the window is gone
    // before the disk under its cache goes.
    SmallTmpfs disk(cache);
    if (!disk.Mounted()) {
        QSKIP(disk.Why().c_str());
    }
    disk.Fill();
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QLineEdit>("txtKeywords")->setText("fox");

    Click(w, "btnGo");

    const std::vector<DialogCall> errors = w.script.Of("error");
    QCOMPARE(errors.size(), size_t(1));
    QCOMPARE(errors[0].caption, QString("Vestrel"));
    const QString text = errors[0].text;
    // Only the folder and the ending are compared, since the file name between them is not known
    // to the test.
    QVERIFY2(text.startsWith(QString::fromLocal8Bit("Cannot create file " + cache + "/")),
             qPrintable(text));
    QVERIFY2(text.endsWith(".html."), qPrintable(text));
    QCOMPARE(w.window->Core().Rows().Count(), size_t(0));
    QVERIFY(w.window->StatusText() != QString("Completed Search"));
    // The failed run must still give up its claim as the long operation, or later commands would
    // be refused as busy.
    QVERIFY(!w.window->LongOperationRunning());
}

int main(int argc, char* argv[]) {
    return RunGuiTest<WindowSearchTest>(argc, argv);
}

#include "window_search_gui_test.moc"
