// Engines that fail on the real window: the status bar names them, the "Last run" dialog lists
// every engine, and the Tools page's agent and download limits reach the requests.
#include "gui/search/last_run_dialog.h"
#include "gui/window/main_window.h"
#include "search/run/run_report.h"
#include "support/dialog_driver.h"
#include "support/test_server.h"
#include "window_fixture.h"
#include "window_search_helpers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <chrono>

using namespace vestrel;
using namespace vestrel::test;
using namespace std::chrono_literals;

namespace {

// The summary that both the status line and the "Last run" dialog are compared to. It names the
// failed engines in the order WriteEngines lists them, each with its reason in brackets, and
// leaves out Local, which answers. A change to the engine names, their order or their replies in
// WriteEngines has to be made here too.
const char* const kFailedText =
    "Completed Search - 2 of 3 engines failed: Refused (connection refused), Busy (HTTP 403)";

} // namespace

// Drives the real window through its controls, by object name, and compares what it shows with
// what Core() holds. Each test builds its own program folder and window, and the engine and
// exclusion files are written before the window starts. The server belongs to the object rather
// than to one test, so tests that fetch pages register their routes before they search.
class LastRunTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function. Some tests write the agent and limits to the
    // settings store, and the test that expects the defaults would fail if those values were left
    // behind.
    void init() { ClearSettings(); }

    void statusBarNamesTheFailingEngines();
    void lastRunDialogListsEveryEngine();
    void lastRunBeforeAnySearch();
    void toolsPageShowsUserAgentAndLimits();
    void userAgentAndLimitsReachTheRequests();
    void agentAndLimitsAreStored();
    void settingsOfAnEarlierBuildLoadUnchanged();
    void aHugePageNeitherHangsTheWindowNorStopsTheRun();

private:
    // Three engines: one on a closed port, one that answers 403, one good.
    void WriteEngines(const ProgramFolder& folder) {
        // The page holds a single link, so a search that reaches it yields exactly one row.
        server_.Get("/serp", TestServer::Text(Page(server_, {"/hit"})));
        server_.Get("/hit", TestServer::Text("hit"));
        server_.Get("/forbidden", TestServer::Text("no", 403));
        // This line is built by hand because its address must lead to a port where nothing
        // listens, not to the test server. The order of the three lines is the order of the names
        // in the failure text and of the rows in the dialog.
        folder.WriteEngines({"Refused,http://127.0.0.1:" + std::to_string(ClosedPort()) + "/?q=,@",
                             EngineLine(server_, "Busy", "/forbidden"),
                             EngineLine(server_, "Local", "/serp")});
        folder.WriteExclusions({});
    }

    TestServer server_;
};

void LastRunTest::statusBarNamesTheFailingEngines() {
    const ProgramFolder folder;
    WriteEngines(folder);
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    Click(w, "btnGo");
    // Checked straight after the click, so the test relies on Click returning only when the search
    // has ended.
    QCOMPARE(w.window->StatusText(), QString(kFailedText));
    // The one row is Local's link; the two failed engines add none.
    QCOMPARE(w.window->Core().Rows().Count(), size_t(1));
    // Cut or not at the window's width, the whole text is the status line's tooltip.
    QCOMPARE(w.Find<QLabel>("sbarText")->toolTip(), QString(kFailedText));
}

void LastRunTest::lastRunDialogListsEveryEngine() {
    const ProgramFolder folder;
    WriteEngines(folder);
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    Click(w, "btnGo");

    auto* button = w.Find<QToolButton>("btnLastRun");
    QVERIFY(button != nullptr);
    QVERIFY(w.Find<QTabWidget>("pcMain")->widget(2)->isAncestorOf(button)); // Search page
    // The ampersand only marks the keyboard shortcut in a Qt button text, so it is dropped before
    // comparing.
    QCOMPARE(button->text().remove('&'), QString("Last run"));

    QStringList summary;
    std::vector<QStringList> rows;
    // Set up before the click, because the modal dialog holds up the click until it is closed. A
    // failed QCOMPARE inside the callback leaves only the callback, so the texts are copied out
    // and compared after the dialog has gone. The flag behind the returned pointer tells whether
    // the dialog was met at all.
    const auto answered = AnswerNextModal<TfrmLastRun>(w.window.get(), [&](TfrmLastRun& dialog) {
        QCOMPARE(dialog.windowTitle(), QString("Last run"));
        // The label's text goes in first and the four column headers after it, so one comparison
        // below covers all five strings.
        summary << dialog.findChild<QLabel*>("lblSummary")->text();
        auto* table = dialog.findChild<QTableWidget*>("lvLastRun");
        for (int c = 0; c < table->columnCount(); ++c) {
            summary << table->horizontalHeaderItem(c)->text();
        }
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c) {
                cells << table->item(r, c)->text();
            }
            rows.push_back(cells);
        }
    });
    Click(w, "btnLastRun");
    QVERIFY(*answered);
    QCOMPARE(summary, (QStringList{kFailedText, "Engine", "Phrase", "Outcome", "Details"}));
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0], (QStringList{"Refused", "fox", "failed", "connection refused"}));
    // A blocked engine says when it would be asked again.
    QCOMPARE(rows[1].mid(0, 3), (QStringList{"Busy", "fox", "blocked"}));
    // Only the fixed start is compared, as the time that follows differs from run to run.
    QVERIFY2(rows[1][3].startsWith("HTTP 403; not asked again before "), qPrintable(rows[1][3]));
    QCOMPARE(rows[2].mid(0, 3), (QStringList{"Local", "fox", "answered"}));
    // Just the two ends are compared: the status, then the counts of one link and one row. What
    // stands between them is left open.
    QVERIFY2(rows[2][3].startsWith("HTTP 200, ") && rows[2][3].endsWith(", 1 link, 1 row"),
             qPrintable(rows[2][3]));
}

void LastRunTest::lastRunBeforeAnySearch() {
    StartedWindow started({});
    WindowUnderTest& w = started.w;
    // Starts at a value no table can report, so the 0 expected below must have come from the
    // dialog.
    int rowCount = -1;
    QString summary;
    const auto answered = AnswerNextModal<TfrmLastRun>(w.window.get(), [&](TfrmLastRun& dialog) {
        summary = dialog.findChild<QLabel*>("lblSummary")->text();
        rowCount = dialog.findChild<QTableWidget*>("lvLastRun")->rowCount();
    });
    Click(w, "btnLastRun");
    QVERIFY(*answered);
    QCOMPARE(summary, QString("No search has run yet."));
    QCOMPARE(rowCount, 0);
}

void LastRunTest::toolsPageShowsUserAgentAndLimits() {
    StartedWindow started({});
    WindowUnderTest& w = started.w;
    auto* tabs = w.Find<QTabWidget>("pcMain");
    auto* agent = w.Find<QLineEdit>("txtAgent");
    QVERIFY(agent != nullptr);
    // In the dialog the page's Settings button opens.
    auto* dialog = w.Find<QDialog>("dlgSettings");
    QVERIFY(dialog->isAncestorOf(agent));
    QVERIFY(tabs->widget(4)->isAncestorOf(w.Find<QAbstractButton>("btnSettings")));
    QCOMPARE(agent->text(), QString("Mozilla/3.0 (compatible)"));
    const struct {
        const char* name;
        int value;
    } spins[] = {{"seTimeLimit", 10}, {"seSizeLimit", 100}};
    for (const auto& s : spins) {
        auto* spin = w.Find<QSpinBox>(s.name);
        QVERIFY2(spin != nullptr && dialog->isAncestorOf(spin), s.name);
        QCOMPARE(spin->value(), s.value);
    }
    // The spin boxes count minutes and megabytes, while the network settings hold milliseconds and
    // bytes: 10 becomes 600,000 ms and 100 becomes 104,857,600 bytes.
    QCOMPARE(w.window->Core().Net().Downloads.Time, std::chrono::milliseconds(10min));
    QCOMPARE(w.window->Core().Net().Downloads.PageBytes, std::uint64_t(100) * 1024 * 1024);
}

void LastRunTest::userAgentAndLimitsReachTheRequests() {
    const ProgramFolder folder;
    ServeOneHit(server_, folder);
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QLineEdit>("txtAgent")->setText("Vestrel-Test/1.0");
    w.Find<QSpinBox>("seTimeLimit")->setValue(3);
    w.Find<QSpinBox>("seSizeLimit")->setValue(7);
    // No search has run yet, so this shows that an edit in a spin box reaches the network settings
    // at once.
    QCOMPARE(w.window->Core().Net().Downloads.Time, std::chrono::milliseconds(3min));
    QCOMPARE(w.window->Core().Net().Downloads.PageBytes, std::uint64_t(7) * 1024 * 1024);
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    Click(w, "btnGo");
    Click(w, "btnVerify");
    const std::vector<SeenRequest> seen = server_.Requests();
    QCOMPARE(seen.size(), size_t(3)); // the page, the link's probe, its check
    for (const SeenRequest& request : seen) {
        QCOMPARE(request.Header("User-Agent"), std::string("Vestrel-Test/1.0"));
    }
    // An emptied field goes back to the program's own agent.
    w.Find<QLineEdit>("txtAgent")->setText("");
    QCOMPARE(w.window->Core().Net().Headers.Agent, std::string("Mozilla/3.0 (compatible)"));
}

void LastRunTest::agentAndLimitsAreStored() {
    const ProgramFolder folder;
    folder.WriteEngines({});
    {
        // The inner block closes and destroys this window before the store is read and a second
        // window is started on the same folder.
        WindowUnderTest w(folder);
        w.Start();
        w.window->show();
        w.Find<QLineEdit>("txtAgent")->setText("Stored-Agent/2");
        w.Find<QSpinBox>("seTimeLimit")->setValue(4);
        w.Find<QSpinBox>("seSizeLimit")->setValue(55);
        w.window->close();
    }
    QSettings store("Brannock", "Vestrel");
    // Each key is the control's name plus the property kept. Values are compared as strings, so
    // the check does not depend on the type they were stored with.
    QCOMPARE(store.value("Vestrel/txtAgent_Text").toString(), QString("Stored-Agent/2"));
    QCOMPARE(store.value("Vestrel/seTimeLimit_Value").toString(), QString("4"));
    QCOMPARE(store.value("Vestrel/seSizeLimit_Value").toString(), QString("55"));
    WindowUnderTest again(folder);
    again.Start();
    again.window->show();
    QCOMPARE(again.Find<QLineEdit>("txtAgent")->text(), QString("Stored-Agent/2"));
    QCOMPARE(again.Find<QSpinBox>("seTimeLimit")->value(), 4);
    QCOMPARE(again.Find<QSpinBox>("seSizeLimit")->value(), 55);
    // The loaded values must get past the controls to the network settings, or requests would
    // still use the defaults.
    QCOMPARE(again.window->Core().Net().Headers.Agent, std::string("Stored-Agent/2"));
    QCOMPARE(again.window->Core().Net().Downloads.Time, std::chrono::milliseconds(4min));
}

// A settings file that an earlier build wrote, every value other than its default: each value
// comes back into its control and reaches the run.
void LastRunTest::settingsOfAnEarlierBuildLoadUnchanged() {
    // QSettings itself is asked for the path, so the prepared file lands where the program will
    // look for it.
    const QString store = QSettings("Brannock", "Vestrel").fileName();
    QVERIFY(QDir().mkpath(QFileInfo(store).path()));
    // QFile::copy refuses to overwrite, so an existing file has to go first. The result is not
    // checked, since there may be none to remove.
    QFile::remove(store);
    QVERIFY(QFile::copy(VESTREL_TEST_DATA_DIR "/settings/previous_build.conf", store));
    // Started only after the copy, because the window takes its settings from the file.
    StartedWindow started({});
    WindowUnderTest& w = started.w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));

    const struct {
        const char* name;
        bool checked;
    } boxes[] = {{"chkSingle", false}, {"chkMulti", true},   {"chkWhole2", true},
                 {"chkAutoV", true},   {"chkWhole1", false}, {"chkResultsOnly", true}};
    for (const auto& b : boxes) {
        QVERIFY2(w.Find<QCheckBox>(b.name)->isChecked() == b.checked, b.name);
    }
    const struct {
        const char* name;
        int value;
    } spins[] = {{"seParallel", 23}, {"sePerHost", 5}, {"seTimeLimit", 7}, {"seSizeLimit", 40000}};
    for (const auto& s : spins) {
        QVERIFY2(w.Find<QSpinBox>(s.name)->value() == s.value, s.name);
    }
    QCOMPARE(w.Find<QLineEdit>("txtAgent")->text(), QString("Previous/1.0 (settings test)"));

    RunSettings expected;
    expected.ParallelRequests = 23;
    expected.PerHost = 5;
    expected.UserAgent = "Previous/1.0 (settings test)";
    expected.TimeLimitMinutes = 7;
    expected.SizeLimitMegabytes = 40000;
    expected.ResultsOnly = true;
    // Compares the whole structure, so a field not set above must still have its default value.
    QVERIFY(w.window->Core().Settings() == expected);
    const Network& net = w.window->Core().Net();
    QCOMPARE(net.Limits.MaxInFlight, 23);
    QCOMPARE(net.Limits.PerHost, 5);
    QCOMPARE(net.Headers.Agent, std::string("Previous/1.0 (settings test)"));
    QCOMPARE(net.Downloads.Time, std::chrono::milliseconds(7min));
    // The cast comes before the shift because 40000 MB is 41,943,040,000 bytes, more than 32 bits
    // can hold.
    QCOMPARE(net.Downloads.PageBytes, std::uint64_t(40000) << 20);
}

// With the limits as they come: a 200 MB result page is cut at 100 MB, the window keeps
// handling its messages meanwhile, and the next engine is asked.
void LastRunTest::aHugePageNeitherHangsTheWindowNorStopsTheRun() {
    server_.ClearRequests();
    // Twice the default limit of 100 MB, so the download must be cut off.
    server_.Get("/huge", server_.Stream(200ull * 1024 * 1024));
    server_.Get("/serp", TestServer::Text(Page(server_, {"/hit"})));
    server_.Get("/hit", TestServer::Text("hit"));
    const ProgramFolder folder;
    // Huge stands first, so a row from Local shows that the run went on after the cut.
    folder.WriteEngines(
        {EngineLine(server_, "Huge", "/huge"), EngineLine(server_, "Local", "/serp")});
    folder.WriteExclusions({});
    WindowUnderTest w(folder);
    w.Start();
    int ticks = 0;
    QTimer ticker;
    // The timer fires only while the event loop runs, so ticks counted between start and stop show
    // that the window handled events during the search.
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    Click(w, "btnGo");
    ticker.stop();
    QCOMPARE(w.window->StatusText(),
             QString("Completed Search - 1 of 2 engines failed: Huge (larger than 100 MB)"));
    QCOMPARE(w.window->Core().Rows().Count(), size_t(1));
    QVERIFY2(ticks > 0, "the window handled no timer while the page came");
    // Index 0 is Huge, the first engine in the file.
    const EngineOutcome huge = w.window->Core().LastRun().Outcomes().at(0);
    QVERIFY(huge.PageBytes <= std::uint64_t(100) * 1024 * 1024);
    // Huge contributed no links, so the single row counted above is Local's.
    QCOMPARE(huge.Links, size_t(0));
}

int main(int argc, char* argv[]) {
    return RunGuiTest<LastRunTest>(argc, argv);
}

#include "last_run_gui_test.moc"
