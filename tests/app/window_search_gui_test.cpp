// Searches run from the window against the local test server: Go, Stop, and what a click
// during a run may and may not do.
#include "app/busy_animation.h"
#include "app/file_name_edit.h"
#include "app/main_window.h"
#include "app/result_view.h"
#include "support/test_server.h"
#include "window_fixture.h"
#include "window_search_helpers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <chrono>

using namespace vestrel;
using namespace vestrel::test;
using namespace std::chrono_literals;

// Drives the main window as a user would: it fills the fields, clicks Go, and compares the result
// rows, the status text and the requests the local server received. Each test writes its own
// engine list into a program folder, opens a window on it and registers the server's answers
// before the click. The click on Go returns only when the run is over, so whatever must happen
// during a run is scheduled with Later beforehand and runs inside that click. The tests share one
// server, so each clears the recorded requests first.
class WindowSearchTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, so settings left by one test do not reach the
    // next one's window.
    void init() { ClearSettings(); }

    void searchFillsTheList();
    void multipleFileSearchEmptiesTheFileField();
    void stopDuringASlowPage();
    void secondLongCommandDuringARunIsRefused();
    void closeDuringARunWaitsForTheRunToEnd();

private:
    TestServer server_;
};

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
    // Item 1 is the second engine line, "Unticked". Were it still searched, its page would add a
    // fourth row, /z, and a second request.
    w.Find<QListWidget>("lbEngines")->item(1)->setCheckState(Qt::Unchecked);
    w.Find<QLineEdit>("txtKeywords")->setText("red fox");
    w.Find<QCheckBox>("chkWhole1")->setChecked(true);

    Click(w, "btnGo");

    const ResultList& rows = w.window->Bench().Results;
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
    // Column 2 of the view shows the address; row 1 is the second link of the page.
    QCOMPARE(view->model()->index(1, 2).data().toString(),
             QString::fromStdString(server_.Url("/b")));
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
    QVERIFY(!w.Find<BusyAnimation>("sysAni")->Active());
    // The whole-phrase box puts quotes around the phrase: "red fox" goes out as %22red+fox%22, the
    // blank as "+". The single entry also proves that /other was not asked.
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
    // With the multiple-file box ticked the phrases come from the file, one request per line, so
    // this text must not show up in any request.
    w.Find<QLineEdit>("txtKeywords")->setText("unused");

    Click(w, "btnGo");

    QCOMPARE(Requested(server_, "GET"),
             (std::vector<std::string>{"/serp?q=one", "/serp?q=two+words"}));
    QCOMPARE(w.window->Bench().Results.Count(), size_t(1)); // the second phrase's is a duplicate
    QCOMPARE(w.Find<FileNameEdit>("feFilename")->text(), QString());
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
}

void WindowSearchTest::stopDuringASlowPage() {
    server_.ClearRequests();
    // The body is held back for 20 seconds, far longer than the 300 ms until Stop, so a row for
    // /late could only come from a run that ignored Stop.
    server_.Get("/slow", server_.SlowBody(20s, Page(server_, {"/late"})));
    server_.Get("/next", TestServer::Text(Page(server_, {"/n"})));
    const ProgramFolder folder;
    folder.WriteEngines(
        {EngineLine(server_, "Slow", "/slow"), EngineLine(server_, "Next", "/next")});
    folder.WriteExclusions({});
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
    // Stop ends the whole run and not just the page being loaded: the second engine, /next, is
    // never asked.
    QCOMPARE(Requested(server_, "GET"), std::vector<std::string>{"/slow?q=fox"});
    QCOMPARE(w.window->Bench().Results.Count(), size_t(0));
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
    QVERIFY(!w.Find<BusyAnimation>("sysAni")->Active());
    // A page cut off by Stop is not reported to the user as an error.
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
    w.window->Bench().Results.Append({"Earlier", "fox", "http://earlier.example/", "Pending", 0});
    QString statusAfterSecondGo;
    size_t rowsAfterDel = 0;
    // The timers fire by delay, not in the order written here: at 100 ms the row is added and
    // selected, at 200 ms Go and Del are clicked, at 300 ms the rows are counted, at 400 ms Stop
    // ends the run.
    Later(w, 200ms, [&] {
        Click(w, "btnGo");
        // Read at once, because the end of the run replaces this text with "Completed Search".
        statusAfterSecondGo = w.window->StatusText();
        Click(w, "btnDel");
    });
    Later(w, 400ms, [&] { Click(w, "btnStop"); });
    // Go empties the list first; Del is tried on a row added by hand during the run.
    Later(w, 100ms, [&] {
        w.window->Bench().Results.Append({"Hand", "fox", "http://hand.example/", "Pending", 0});
        w.Find<ResultView>("lvResults")->selectRow(0);
    });
    Later(w, 300ms, [&] { rowsAfterDel = w.window->Bench().Results.Count(); });

    Click(w, "btnGo");

    QCOMPARE(statusAfterSecondGo, QString("Busy - press Stop first"));
    // One row proves two things: Go had removed "Earlier", or there would be two, and Del was
    // refused, or there would be none.
    QCOMPARE(rowsAfterDel, size_t(1));
    QCOMPARE(Requested(server_, "GET"), std::vector<std::string>{"/slow?q=fox"});
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
}

void WindowSearchTest::closeDuringARunWaitsForTheRunToEnd() {
    server_.ClearRequests();
    server_.Get("/slow", server_.SlowBody(20s, Page(server_, {"/late"})));
    server_.Get("/next", TestServer::Text(Page(server_, {"/n"})));
    const ProgramFolder folder;
    folder.WriteEngines(
        {EngineLine(server_, "Slow", "/slow"), EngineLine(server_, "Next", "/next")});
    folder.WriteExclusions({});
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    // The window must really be on screen first, otherwise its visibility after close() would say
    // nothing about the close having been put off.
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    bool visibleAfterClose = false;
    Later(w, 300ms, [&] {
        w.window->close();
        visibleAfterClose = w.window->isVisible();
    });

    Click(w, "btnGo");

    QVERIFY(visibleAfterClose); // the run was still under way: the close waited
    // The close also stops the run: the slow page is abandoned and /next is not asked.
    QCOMPARE(Requested(server_, "GET"), std::vector<std::string>{"/slow?q=fox"});
    // Polled, since the postponed close may take effect only after the click on Go has returned.
    QTRY_VERIFY(!w.window->isVisible());
}

int main(int argc, char* argv[]) {
    return RunGuiTest<WindowSearchTest>(argc, argv);
}

#include "window_search_gui_test.moc"
