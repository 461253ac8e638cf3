// The window's Verify and Get All against the local test server, the list editors opened from
// the window, and the Exclude command, on the real window.
#include "common/result_row.h"
#include "exclusions/exclusion_file.h"
#include "gui/engines/engine_edit_dialog.h"
#include "gui/engines/engine_editor_dialog.h"
#include "gui/exclusions/exclude_link_dialog.h"
#include "gui/exclusions/exclusion_editor_dialog.h"
#include "gui/window/busy_animation.h"
#include "gui/window/main_window.h"
#include "gui/window/result_view.h"
#include "session/completion_signal.h"
#include "support/dialog_driver.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "window_actions.h"
#include "window_fixture.h"
#include "window_search_helpers.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

using namespace vestrel;
using namespace vestrel::test;
using namespace std::chrono_literals;

namespace {

const QString kBusyText = "Busy - press Stop first";

// Runs `action` once, from the window's message pumping, as soon as the server has seen a
// request for `path`: a click while that request waits.
void WhenRequested(WindowUnderTest& w, const TestServer& server, const std::string& path,
                   std::function<void()> action) {
    // The timer belongs to the window and goes with it if the request never comes. The server is
    // captured by reference and has to outlive the timer, while the path and the action are copied
    // because they are used after this function has returned. Anything the action itself captures
    // by reference must still exist when it runs.
    auto* poll = new QTimer(w.window.get());
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &server, path, action] {
        const std::vector<std::string> seen = server.RequestedPaths();
        if (std::find(seen.begin(), seen.end(), path) != seen.end()) {
            // Stopped before the action runs, because the action may pump events, and a timer
            // still running could then start it a second time. It is deleted later, not at once,
            // since this code is running inside the timer's own signal.
            poll->stop();
            poll->deleteLater();
            action();
        }
    });
    poll->start();
}

// Whether the long operation's completion signal was given (its key was opened).
bool Signalled(const std::string& eventName) {
    // Only the presence of the value counts, not what it holds. A key left by an earlier run would
    // count as well, so the settings have to be cleared before the run being tested.
    return QSettings("Brannock", "Vestrel")
        .contains(QString::fromStdString(CompletionKeyPath(eventName) + "/Default"));
}

// Puts pending rows straight into the list without a search. No admission requests are made for
// them, so the HEAD requests a test sees afterwards come from the command under test.
void AddRows(WindowUnderTest& w, const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        w.window->Core().Rows().Append({"Local", "fox", url, kStatusPending, kImagePending});
    }
}

// Status and picture are read as a pair, so a row whose text changed without its picture, or the
// other way round, fails the comparison.
std::vector<std::pair<std::string, int>> Marks(WindowUnderTest& w) {
    std::vector<std::pair<std::string, int>> marks;
    for (const ResultRow& row : w.window->Core().Rows().Rows()) {
        marks.emplace_back(row.Status, row.ImageIndex);
    }
    return marks;
}

// The ticks come in the same order as the titles, so both lists can be compared side by side.
QList<bool> PickerTicks(const WindowUnderTest& w) {
    QList<bool> ticks;
    const auto* picker = w.Find<QListWidget>("lbEngines");
    for (int i = 0; i < picker->count(); ++i) {
        ticks << (picker->item(i)->checkState() == Qt::Checked);
    }
    return ticks;
}

void SelectRow(const WindowUnderTest& w, int row) {
    w.Find<ResultView>("lvResults")->selectRow(row);
}

// Does nothing unless the environment variable names a folder: an unset variable and an empty one
// both give an empty array. The result of saving is not looked at, so a picture that cannot be
// written does not fail the test.
void SaveShot(QWidget& widget, const char* name) {
    if (const QByteArray dir = qgetenv("VESTREL_SCREENSHOT_DIR"); !dir.isEmpty()) {
        widget.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
    }
}

// The engine dialog, filled and confirmed.
std::function<void(TfrmEngineEdit&)> FillEngine(const QString& title, const QString& before,
                                                const QString& after) {
    // The texts are captured by copy, because the returned function runs only when the dialog
    // opens, after the references passed in here may have ended. OK comes last, as it confirms
    // what the fields hold at that moment.
    return [=](TfrmEngineEdit& dialog) {
        dialog.txtEngineTitle->setText(title);
        dialog.txtBefore->setText(before);
        dialog.txtAfter->setText(after);
        dialog.btnOK->click();
    };
}

// The line that the engine editor writes for the Gamma entry filled in by the tests, whose last
// field is empty. It ends in CR LF like the other lines, so it can be appended to the original
// text for comparison.
const std::string kNewEngineLine = "Gamma,http://g.example/?q=,@\r\n";

} // namespace

// The server is shared by all the tests, so each test that looks at requests begins by clearing
// the record. Windows and folders are local to a test or to one pass of its loop. Commands run to
// their end inside the click, so whatever has to happen during a run is arranged beforehand with a
// timer or a dialog handler.
class ToolsTest : public QObject {
    Q_OBJECT

private slots:
    // Completion keys and the stored folder live in the settings, so without this a signal from
    // one test would be taken for the next one's.
    void init() { ClearSettings(); }

    void verifyMarksEveryRow();
    void goWithAutoVerify();
    void stopDuringASlowHead();
    void verifyRefusedWhileGoRuns();
    void getAllIntoChosenFolder();
    void getAllCancelled();
    void engineEditorOkReloadsCancelKeepsTicks();
    void engineEditorOnMissingListFile();
    void exclusionEditorFromTheWindow();
    void editorsLeaveAListTheyCannotRead();
    void excludeWithoutSelectionDoesNothing();
    void excludeAppendsTheField();
    void excludeWithMissingExclusionFile();
    void excludedLinkLeavesTheNextSearch();

private:
    TestServer server_;
};

void ToolsTest::verifyMarksEveryRow() {
    server_.ClearRequests();
    server_.Get("/ok", TestServer::Text("fine"));
    StartedWindow started({EngineLine(server_, "Local", "/serp")});
    WindowUnderTest& w = started.w;
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
    AddRows(w, {server_.Url("/ok"), server_.Url("/appears"), refused});
    using Marked = std::vector<std::pair<std::string, int>>;
    const Marked passes[] = {
        {{kStatusPassed, kImagePassed},
         {kStatusFailed, kImageFailed},
         {kStatusFailed, kImageFailed}},
        {{kStatusPassed, kImagePassed},
         {kStatusPassed, kImagePassed},
         {kStatusFailed, kImageFailed}},
    };

    for (const Marked& expected : passes) {
        Click(w, "btnVerify");

        QCOMPARE(Marks(w), expected);
        QCOMPARE(w.window->StatusText(), QString());
        QCOMPARE(w.Find<QProgressBar>("pbar")->value(), 0);
        QVERIFY(!w.Find<BusyAnimation>("sysAni")->Active());
        QVERIFY(!w.window->LongOperationRunning());
        QVERIFY(Signalled("Check Complete"));
        // The second pass checks again: the page that was missing is there now.
        server_.Get("/appears", TestServer::Text("now here"));
    }
    // Each pass asks both addresses once (in flight together, so in either order).
    std::vector<std::string> heads = Requested(server_, "HEAD");
    std::sort(heads.begin(), heads.end());
    QCOMPARE(heads, (std::vector<std::string>{"/appears", "/appears", "/ok", "/ok"}));
    // The list shows the marks, with the row pictures in the first column.
    const QAbstractItemModel* model = w.Find<ResultView>("lvResults")->model();
    for (int row = 0; row < 3; ++row) {
        QVERIFY(!model->index(row, 0).data(Qt::DecorationRole).isNull());
        QCOMPARE(model->index(row, 3).data().toString(),
                 QString::fromStdString(passes[1][size_t(row)].first));
    }
    QVERIFY(w.script.calls.empty());

    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    w.Find<QTabWidget>("pcMain")->setCurrentIndex(4);
    SaveShot(*w.window, "tools_after_verify.png");
}

// The Tools page's box decides whether Go checks the links it found.
void ToolsTest::goWithAutoVerify() {
    for (const bool autoVerify : {true, false}) {
        // Qt calls init once for the whole function, not for each turn of this loop. Without
        // clearing here, the completion key from the ticked turn would still be there in the
        // unticked one, where no signal is expected.
        ClearSettings();
        server_.ClearRequests();
        server_.Get("/auto-serp", TestServer::Text(Page(server_, {"/auto-ok", "/auto-gone"})));
        server_.Get("/auto-ok", TestServer::Text("fine"));
        const ProgramFolder folder;
        folder.WriteEngines({EngineLine(server_, "Local", "/auto-serp")});
        folder.WriteExclusions({});
        WindowUnderTest w(folder);
        w.Start();
        w.Find<QLineEdit>("txtKeywords")->setText("fox");
        w.Find<QCheckBox>("chkAutoV")->setChecked(autoVerify);

        Click(w, "btnGo");

        // /auto-gone has no page behind it and is listed all the same: the request made at
        // admission does not drop a link for being missing.
        QCOMPARE(RowUrls(w),
                 (std::vector<std::string>{server_.Url("/auto-ok"), server_.Url("/auto-gone")}));
        using Marked = std::vector<std::pair<std::string, int>>;
        // With the box off both rows stay pending, although admission has already asked for them.
        // Only the verify pass writes marks.
        const Marked expected =
            autoVerify ? Marked{{kStatusPassed, kImagePassed}, {kStatusFailed, kImageFailed}}
                       : Marked{{kStatusPending, kImagePending}, {kStatusPending, kImagePending}};
        QCOMPARE(Marks(w), expected);
        // Admission asks once for each link; the pass asks again (each time both in flight
        // together, so in either order).
        std::vector<std::string> heads = {"/auto-gone", "/auto-ok"};
        if (autoVerify) {
            // Each of the two links is asked for once at admission and once by the pass, which
            // makes four requests; with the box off there are two.
            heads = {"/auto-gone", "/auto-gone", "/auto-ok", "/auto-ok"};
        }
        std::vector<std::string> seen = Requested(server_, "HEAD");
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen, heads);
        QCOMPARE(Signalled("Check Complete"), autoVerify);
        // The text is the same with and without the check, so a verify pass that follows a search
        // leaves the search's closing status in place.
        QCOMPARE(w.window->StatusText(), QString("Completed Search"));
        QVERIFY(!w.Find<BusyAnimation>("sysAni")->Active());
    }
}

void ToolsTest::stopDuringASlowHead() {
    server_.ClearRequests();
    server_.Get("/quick", TestServer::Text("fine"));
    server_.Head("/slow-head", [this](const httplib::Request&, httplib::Response& response) {
        server_.Sleep(20s);
        response.status = 200;
    });
    server_.Get("/after", TestServer::Text("fine"));
    StartedWindow started({EngineLine(server_, "Local", "/serp")});
    WindowUnderTest& w = started.w;
    AddRows(w, {server_.Url("/quick"), server_.Url("/slow-head"), server_.Url("/after")});
    // One at a time, so the row after the slow one is still waiting its turn at the Stop.
    w.Find<QSpinBox>("seParallel")->setValue(1);
    bool busyWhileWaiting = false;
    WhenRequested(w, server_, "/slow-head", [&] {
        busyWhileWaiting = w.Find<BusyAnimation>("sysAni")->Active();
        Click(w, "btnStop");
    });

    Click(w, "btnVerify");

    QVERIFY(busyWhileWaiting);
    // The row Stop cut off keeps its status: the window's Stop writes no false "Failed".
    const std::vector<std::pair<std::string, int>> expected = {{kStatusPassed, kImagePassed},
                                                               {kStatusPending, kImagePending},
                                                               {kStatusPending, kImagePending}};
    QCOMPARE(Marks(w), expected);
    QCOMPARE(Requested(server_, "HEAD"), (std::vector<std::string>{"/quick", "/slow-head"}));
    QCOMPARE(w.window->StatusText(), QString());
    QVERIFY(!w.Find<BusyAnimation>("sysAni")->Active());
    QVERIFY(Signalled("Check Complete"));
    QVERIFY(w.script.calls.empty());
}

void ToolsTest::verifyRefusedWhileGoRuns() {
    server_.ClearRequests();
    // The body takes much longer than the timed steps below, so Go is still running when Verify is
    // tried.
    server_.Get("/slow-serp", server_.SlowBody(20s, Page(server_, {"/late"})));
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Slow", "/slow-serp")});
    folder.WriteExclusions({});
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    QString statusAfterVerify;
    // Go empties the list first; Verify is tried on a row added by hand during the run.
    Later(w, 100ms, [&] { AddRows(w, {server_.Url("/hand")}); });
    // The steps depend on their order: the row at 100 ms, Verify at 200 ms and Stop at 400 ms. All
    // are queued before Go is clicked, because that click holds the test until the search ends.
    Later(w, 200ms, [&] {
        Click(w, "btnVerify");
        // Taken at once, because the end of the search replaces this text with "Completed Search".
        statusAfterVerify = w.window->StatusText();
    });
    Later(w, 400ms, [&] { Click(w, "btnStop"); });

    Click(w, "btnGo");

    QCOMPARE(statusAfterVerify, kBusyText);
    // Verify sent nothing for the row added by hand, and /late was never probed because its page
    // had not arrived when Stop was pressed.
    QCOMPARE(Requested(server_, "HEAD"), std::vector<std::string>{});
    // The single row is the one added by hand; it was neither marked by the refused Verify nor
    // removed by the stopped search.
    QCOMPARE(Marks(w), (std::vector<std::pair<std::string, int>>{{kStatusPending, kImagePending}}));
    QVERIFY(!Signalled("Check Complete"));
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
}

void ToolsTest::getAllIntoChosenFolder() {
    server_.ClearRequests();
    server_.Get("/docs/page.html", TestServer::Text("<p>one</p>"));
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Local", "/serp")});
    const TempDir target;
    // The stored folder is the parent of the chosen one. As the two differ, a run that stored the
    // chosen folder would be caught by the last check.
    const QString root = QString::fromStdString(target.Path().parent_path().string());
    {
        QSettings store("Brannock", "Vestrel");
        // Stored before the window is made, so the window meets it as a choice left by an earlier
        // run.
        store.setValue("Vestrel/dlgDir_InitialDir", root);
    }
    WindowUnderTest w(folder);
    w.Start();
    w.window->show(); // the stored choices are put on the window when it is first shown
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QCOMPARE(w.window->Storage().InitialDir(StoredDialog::dlgDir), root);
    // The first address is saved as page.html directly in the target: neither the query ?x=1 nor
    // the /docs part of the path goes into the file name.
    AddRows(w, {server_.Url("/docs/page.html?x=1"), server_.Url("/docs/missing.html")});
    // Given without a trailing separator.
    w.script.answers.push_back(QString::fromStdString(target.Path().string()));

    Click(w, "btnGetAll");

    const std::vector<DialogCall> asked = w.script.Of("folder");
    QCOMPARE(asked.size(), size_t(1));
    QCOMPARE(asked[0].caption, QString("Vestrel Select Directory"));
    // The dialog was offered the stored folder as its starting place, not the one that was then
    // chosen.
    QCOMPARE(asked[0].detail, root);
    QCOMPARE(ReadFile(target.File("page.html")), std::string("<p>one</p>"));
    // A page that was not there leaves no file behind and fails its row.
    QVERIFY(!std::filesystem::exists(target.File("missing.html")));
    const std::vector<std::pair<std::string, int>> expected = {{kStatusPassed, kImagePassed},
                                                               {kStatusFailed, kImageFailed}};
    QCOMPARE(Marks(w), expected);
    QVERIFY(!w.Find<BusyAnimation>("sysAni")->Active());
    // Get All signals under a name of its own, apart from the one used by Verify.
    QVERIFY(Signalled("Get All Complete"));
    QVERIFY(!w.window->LongOperationRunning());
    QVERIFY(w.script.Of("error").empty());
    // The run leaves the stored folder as it was.
    QCOMPARE(w.window->Storage().InitialDir(StoredDialog::dlgDir), root);
}

void ToolsTest::getAllCancelled() {
    server_.ClearRequests();
    server_.Get("/page.html", TestServer::Text("<p>one</p>"));
    StartedWindow started({EngineLine(server_, "Local", "/serp")});
    WindowUnderTest& w = started.w;
    AddRows(w, {server_.Url("/page.html")});
    w.window->Core().Rows().SetStatus(0, kStatusFailed, kImageFailed);

    Click(w, "btnGetAll"); // no answer: the dialog is cancelled

    const std::vector<DialogCall> asked = w.script.Of("folder");
    QCOMPARE(asked.size(), size_t(1));
    QCOMPARE(asked[0].caption, QString("Vestrel Select Directory"));
    QCOMPARE(asked[0].detail, QString()); // nothing stored: the whole tree
    QCOMPARE(Marks(w), (std::vector<std::pair<std::string, int>>{{kStatusFailed, kImageFailed}}));
    QVERIFY(server_.Requests().empty());
    QVERIFY(Signalled("Get All Complete"));
    QVERIFY(!w.window->LongOperationRunning());
}

// OK ticks every engine again; Cancel leaves file and ticks as the user had them.
void ToolsTest::engineEditorOkReloadsCancelKeepsTicks() {
    const std::string original = "Alpha,http://a.example/?q=,@\r\nBeta,http://b.example/?q=,@\r\n";
    for (const bool accept : {true, false}) {
        const ProgramFolder folder;
        // The text is written as it stands, so the comparisons below hold byte for byte, line ends
        // included.
        WriteFile(folder.EngineListPath(), original);
        WindowUnderTest w(folder);
        w.Start();
        // One engine is unticked first so that the two endings can be told apart: a reload ticks
        // all three, while Cancel leaves unticked and ticked as they were.
        w.Find<QListWidget>("lbEngines")->item(0)->setCheckState(Qt::Unchecked);
        QStringList rowsShown;
        bool modalAndOwned = false;
        // The handler runs while the editor is open and carries its findings out in locals, which
        // are compared after the editor has closed.
        const auto answered = AnswerNextModal<TfrmVestrelEngineEditor>(
            w.window.get(), [&](TfrmVestrelEngineEditor& editor) {
                modalAndOwned = editor.isModal() && editor.parent() == w.window.get();
                for (int row = 0; row < editor.lvEngines->rowCount(); ++row) {
                    rowsShown << editor.lvEngines->item(row, 0)->text();
                }
                // The second handler waits on the editor, which owns the engine dialog, and must
                // be set before Add is clicked because that click blocks until the dialog is
                // answered.
                AnswerNextModal<TfrmEngineEdit>(&editor,
                                                FillEngine("Gamma", "http://g.example/?q=", ""));
                editor.btnAdd->click();
                if (accept) {
                    SaveShot(editor, "engine_editor_from_window.png");
                    // Button4 is the editor's OK: it writes the list and makes the window reload
                    // its engines.
                    editor.Button4->click();
                } else {
                    editor.btnCancel->click();
                }
            });

        Click(w, "btnEditEngines");

        QVERIFY(*answered);
        QVERIFY(modalAndOwned);
        QCOMPARE(rowsShown, (QStringList{"Alpha", "Beta"}));
        if (accept) {
            // The old lines come back unchanged, with the new entry after them.
            QCOMPARE(ReadFile(folder.EngineListPath()), original + kNewEngineLine);
            QCOMPARE(PickerTitles(w), (QStringList{"Alpha", "Beta", "Gamma"}));
            QCOMPARE(PickerTicks(w), (QList<bool>{true, true, true}));
        } else {
            QCOMPARE(ReadFile(folder.EngineListPath()), original);
            QCOMPARE(PickerTitles(w), (QStringList{"Alpha", "Beta"}));
            QCOMPARE(PickerTicks(w), (QList<bool>{false, true}));
        }
        // Cancel after a change asks before the change goes (the script answers Discard).
        QCOMPARE(w.script.calls.size(), size_t(accept ? 0 : 1));
        // The number of discard questions equals the number of all scripted calls, so no other box
        // came up in either case.
        QCOMPARE(w.script.Of("discard").size(), size_t(accept ? 0 : 1));
        // The editor is gone once it has closed.
        QVERIFY(w.window->findChild<TfrmVestrelEngineEditor*>() == nullptr);
    }
}

void ToolsTest::engineEditorOnMissingListFile() {
    StartedWindow started({"Alpha,http://a.example/?q=,@"});
    WindowUnderTest& w = started.w;
    w.window->SetApplicationTitle("search.vsrk");
    std::filesystem::remove(started.folder.EngineListPath());
    size_t errorsWhenOpen = 0;
    int rowsWhenOpen = -1;
    const auto answered = AnswerNextModal<TfrmVestrelEngineEditor>(
        w.window.get(), [&](TfrmVestrelEngineEditor& editor) {
            errorsWhenOpen = w.script.Of("error").size();
            rowsWhenOpen = editor.lvEngines->rowCount();
            AnswerNextModal<TfrmEngineEdit>(&editor,
                                            FillEngine("Gamma", "http://g.example/?q=", ""));
            editor.btnAdd->click();
            editor.Button4->click();
        });

    Click(w, "btnEditEngines");

    QVERIFY(*answered);
    QCOMPARE(errorsWhenOpen, size_t(1)); // reported before the editor opened
    QCOMPARE(rowsWhenOpen, 0);
    const std::vector<DialogCall> errors = w.script.Of("error");
    QCOMPARE(errors.size(), size_t(1));
    QCOMPARE(errors[0].caption, QString("search.vsrk"));
    QCOMPARE(errors[0].text,
             QString::fromStdString("Cannot open file " + started.folder.EngineListPath() + "."));
    QCOMPARE(ReadFile(started.folder.EngineListPath()), kNewEngineLine);
    QCOMPARE(PickerTitles(w), QStringList{"Gamma"});
    QCOMPARE(PickerTicks(w), QList<bool>{true});
}

void ToolsTest::exclusionEditorFromTheWindow() {
    // The empty line in the middle has to survive reading and writing back, so the text serves to
    // check that as well.
    const std::string original = "ads.example\r\n\r\ntracker\r\n";
    for (const bool accept : {true, false}) {
        const ProgramFolder folder;
        folder.WriteEngines({"Alpha,http://a.example/?q=,@"});
        WriteFile(folder.File("exclude.lst"), original);
        WindowUnderTest w(folder);
        w.Start();
        int rowsShown = -1;
        bool modalAndOwned = false;
        const auto answered = AnswerNextModal<TfrmExEdit>(w.window.get(), [&](TfrmExEdit& editor) {
            modalAndOwned = editor.isModal() && editor.parent() == w.window.get();
            rowsShown = editor.lvLinks->rowCount();
            // The entry is added through the second dialog before the editor is closed, so Cancel
            // has a change to ask about.
            AnswerNextModal<TfrmExcludeLink>(&editor, [](TfrmExcludeLink& dialog) {
                dialog.txtLink->setText("new.example");
                dialog.btnOk->click();
            });
            editor.btnAdd->click();
            (accept ? editor.btnOK : editor.btnCancel)->click();
        });

        Click(w, "btnExclusionsEditor");

        QVERIFY(*answered);
        QVERIFY(modalAndOwned);
        QCOMPARE(rowsShown, 3); // the empty line is a row too
        // After OK all three rows, the empty one included, are written back with the new entry
        // last. After Cancel the file is the same as before.
        QCOMPARE(ReadFile(folder.File("exclude.lst")),
                 accept ? original + "new.example\r\n" : original);
        QCOMPARE(w.script.calls.size(), size_t(accept ? 0 : 1));
        QCOMPARE(w.script.Of("discard").size(), size_t(accept ? 0 : 1));
        QVERIFY(w.window->findChild<TfrmExEdit*>() == nullptr);
    }
}

// A list file that is there but cannot be read is reported and left as it was: the editor does
// not open, so no OK can replace the file with the empty list it would have shown.
void ToolsTest::editorsLeaveAListTheyCannotRead() {
    // Two ways for a list to be present and still unusable: too many bytes, or a folder standing
    // where the file should be.
    enum class Damage { TooLarge, Folder };
    const struct {
        const char* name;
        bool engines; // the engine list editor, else the exclusion list editor
        Damage damage;
    } cases[] = {
        {"exclusion list over the size limit", false, Damage::TooLarge},
        {"exclusion list that is a folder", false, Damage::Folder},
        {"engine list that is a folder", true, Damage::Folder},
    };
    for (const auto& c : cases) {
        const ProgramFolder folder;
        folder.WriteEngines({"Alpha,http://a.example/?q=,@"});
        folder.WriteExclusions({"first"});
        WindowUnderTest w(folder);
        w.Start();
        // The damage is done after the start, so the window itself has loaded good lists and only
        // the editor meets the broken one.
        const std::string path = c.engines ? folder.EngineListPath() : folder.File("exclude.lst");
        std::string message;
        if (c.damage == Damage::TooLarge) {
            // Sparse: the entry, then zeros to one byte over the limit.
            std::filesystem::resize_file(path, kExclusionListLimit + 1);
            message = "The exclusion list " + path + " is larger than 64 MB.";
        } else {
            // The file has to go first, because a folder cannot be created under a name that a
            // file still holds.
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
            message = "Cannot open file " + path + ".";
        }
        bool opened = false;
        // If an editor did open, its handler would press OK, the very step that could overwrite
        // the list. The checks on the file below therefore cover the worst case.
        if (c.engines) {
            AnswerNextModal<TfrmVestrelEngineEditor>(w.window.get(),
                                                     [&opened](TfrmVestrelEngineEditor& editor) {
                                                         opened = true;
                                                         editor.Button4->click();
                                                     });
        } else {
            AnswerNextModal<TfrmExEdit>(w.window.get(), [&opened](TfrmExEdit& editor) {
                opened = true;
                editor.btnOK->click();
            });
        }

        Click(w, c.engines ? "btnEditEngines" : "btnExclusionsEditor");
        QCoreApplication::processEvents(); // an editor that did open is answered by now

        QVERIFY2(!opened, c.name);
        const std::vector<DialogCall> errors = w.script.Of("error");
        QCOMPARE(errors.size(), size_t(1));
        QCOMPARE(errors[0].text, QString::fromStdString(message));
        if (c.damage == Damage::TooLarge) {
            // Size and beginning are checked together: "first" with CR LF is seven bytes, so the
            // entry must still be there and nothing may have been cut off or rewritten.
            QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(kExclusionListLimit + 1));
            std::string head(7, '\0');
            std::ifstream(path, std::ios::binary).read(head.data(), 7);
            QCOMPARE(head, std::string("first\r\n"));
        } else {
            QVERIFY2(std::filesystem::is_directory(path), c.name);
        }
        // The picker still shows Alpha, so the refused editor did not make the window reload an
        // unreadable engine list.
        QCOMPARE(PickerTitles(w), QStringList{"Alpha"});
        // No editor was left behind; the settings dialog lives as long as the window.
        for (const QDialog* dialog : w.window->findChildren<QDialog*>()) {
            QCOMPARE(dialog->objectName(), QString("dlgSettings"));
        }
    }
}

void ToolsTest::excludeWithoutSelectionDoesNothing() {
    const ProgramFolder folder;
    folder.WriteEngines({"Alpha,http://a.example/?q=,@"});
    folder.WriteExclusions({"first"});
    WindowUnderTest w(folder);
    w.Start();
    AddRows(w, {"http://a.example/one"});
    // This handler would press OK if the dialog appeared, so its flag staying false shows that no
    // dialog was opened.
    const auto answered = AnswerNextModal<TfrmExcludeLink>(
        w.window.get(), [](TfrmExcludeLink& dialog) { dialog.btnOk->click(); });

    Click(w, "btnExclude");
    QCoreApplication::processEvents(); // the answer finds no dialog

    QVERIFY(!*answered);
    QCOMPARE(ReadFile(folder.File("exclude.lst")), std::string("first\r\n"));
    QVERIFY(w.script.calls.empty());
}

// Each run of Exclude answers the dialog with a text (nullopt: the address as proposed) or
// cancels it; the entries appended, in order.
void ToolsTest::excludeAppendsTheField() {
    // One reply to the Exclude dialog: which button is pressed and what is typed before it.
    struct Answer {
        bool ok;
        // No value leaves the proposed address in the field, while an empty string clears it. The
        // second case appends a line holding nothing but CR LF.
        std::optional<QString> text;
    };
    const std::string url = "http://ads.example/banner?id=7";
    const struct {
        const char* name;
        std::vector<Answer> answers;
        std::string appended;
    } cases[] = {
        {"the same address twice",
         {{true, std::nullopt}, {true, std::nullopt}},
         url + "\r\n" + url + "\r\n"},
        {"an emptied field", {{true, QString()}}, "\r\n"},
        {"shortened to the host", {{true, QString("ads.example")}}, "ads.example\r\n"},
        {"cancelled", {{false, QString("ignored")}}, ""},
    };
    for (const auto& c : cases) {
        const ProgramFolder folder;
        folder.WriteEngines({"Alpha,http://a.example/?q=,@"});
        folder.WriteExclusions({"first"});
        WindowUnderTest w(folder);
        w.Start();
        // The second row is the one selected, so a dialog that always proposed the first address
        // would be noticed.
        AddRows(w, {"http://a.example/one", url});
        SelectRow(w, 1);
        QStringList proposed;
        // Each handler answers one dialog, so a new one is set for every click. The answer is
        // copied into it, while the proposals are collected in the list outside.
        for (const Answer& answer : c.answers) {
            const auto answered = AnswerNextModal<TfrmExcludeLink>(
                w.window.get(), [&proposed, answer](TfrmExcludeLink& dialog) {
                    proposed << dialog.txtLink->text();
                    if (answer.text) {
                        dialog.txtLink->setText(*answer.text);
                    }
                    (answer.ok ? dialog.btnOk : dialog.btnCancel)->click();
                });
            Click(w, "btnExclude");
            QVERIFY2(*answered, c.name);
        }

        // Every run proposes the full address of the selected row. After the first exclusion in
        // the case with two answers, the second dialog still offers the same text.
        QCOMPARE(proposed, QStringList(c.answers.size(), QString::fromStdString(url)));
        // Entries are appended without merging, so excluding the same address twice leaves two
        // equal lines after "first".
        QVERIFY2(ReadFile(folder.File("exclude.lst")) == "first\r\n" + c.appended, c.name);
        // The result list stays as it was, the excluded row included.
        QCOMPARE(RowUrls(w), (std::vector<std::string>{"http://a.example/one", url}));
        QCOMPARE(w.window->SelectedRow(), 1);
        QVERIFY(w.script.calls.empty());
    }
}

void ToolsTest::excludeWithMissingExclusionFile() {
    StartedWindow started({"Alpha,http://a.example/?q=,@"});
    WindowUnderTest& w = started.w;
    w.window->SetApplicationTitle("search.vsrk");
    AddRows(w, {"http://ads.example/x"});
    SelectRow(w, 0);
    size_t errorsWhileAsked = 1;
    const auto answered =
        AnswerNextModal<TfrmExcludeLink>(w.window.get(), [&](TfrmExcludeLink& dialog) {
            errorsWhileAsked = w.script.Of("error").size();
            dialog.btnOk->click();
        });

    Click(w, "btnExclude");

    QVERIFY(*answered);
    QCOMPARE(errorsWhileAsked, size_t(0)); // the failure comes after the dialog's OK
    const std::vector<DialogCall> errors = w.script.Of("error");
    QCOMPARE(errors.size(), size_t(1));
    QCOMPARE(errors[0].caption, QString("search.vsrk"));
    QCOMPARE(errors[0].text, QString::fromStdString("Cannot open file " +
                                                    started.folder.File("exclude.lst") + "."));
    QVERIFY(!std::filesystem::exists(started.folder.File("exclude.lst")));
    QCOMPARE(RowUrls(w), std::vector<std::string>{"http://ads.example/x"});
}

void ToolsTest::excludedLinkLeavesTheNextSearch() {
    server_.ClearRequests();
    server_.Get("/ex-serp", TestServer::Text(Page(server_, {"/keep", "/drop"})));
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Local", "/ex-serp")});
    folder.WriteExclusions({});
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    Click(w, "btnGo");
    QCOMPARE(RowUrls(w), (std::vector<std::string>{server_.Url("/keep"), server_.Url("/drop")}));
    // Row 1 is /drop, so /keep is the address expected to remain after the second search.
    SelectRow(w, 1);
    const auto answered = AnswerNextModal<TfrmExcludeLink>(
        w.window.get(), [](TfrmExcludeLink& dialog) { dialog.btnOk->click(); });
    Click(w, "btnExclude");
    QVERIFY(*answered);
    QCOMPARE(RowUrls(w).size(), size_t(2)); // not removed from this list

    // The same window searches again without a restart, so the entry just appended has to be taken
    // into account by this run.
    Click(w, "btnGo");

    QCOMPARE(RowUrls(w), std::vector<std::string>{server_.Url("/keep")});
    // Both searches fetched the result page with the same query, so the shorter list comes from
    // the exclusion and not from a different page.
    QCOMPARE(Requested(server_, "GET"),
             (std::vector<std::string>{"/ex-serp?q=fox", "/ex-serp?q=fox"}));
    QVERIFY(w.script.calls.empty());
}

// The class is declared in this source file, so the moc output is included below; without it the
// code behind Q_OBJECT would be missing at link time.
int main(int argc, char* argv[]) {
    return RunGuiTest<ToolsTest>(argc, argv);
}

#include "tools_gui_test.moc"
