// What a desktop program is expected to do, driven through the real window: the question before
// unsaved work is set aside, Save As, the keys, several selected rows, the sorted and filtered
// view, and what is kept between sessions.
#include "documents/saved_search.h"
#include "gui/common/text_bytes.h"
#include "gui/engines/engine_editor_dialog.h"
#include "gui/exclusions/exclusion_editor_dialog.h"
#include "gui/window/main_window.h"
#include "gui/window/pictures.h"
#include "gui/window/result_model.h"
#include "gui/window/result_view.h"
#include "support/dialog_driver.h"
#include "support/temp_dir.h"
#include "window_actions.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>

using namespace vestrel;
using namespace vestrel::test;

// Lets the enum be a column of a test table, which addColumn and QFETCH handle through its
// metatype. The macro specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(vestrel::SaveChangesAnswer)

namespace {

// The text before the first comma is the title the picker shows; the tests on ticks and on the
// user's copy of the list compare against these titles.
const std::vector<std::string> kEngines = {"Alpha,http://alpha.example/?q=,@",
                                           "Beta,http://beta.example/?q=,@",
                                           "Gamma,http://gamma.example/?q=,@"};

// The fields are filled by position, so the order must follow ResultRow. The keyword matches the
// default of WriteSearch, and the status is that of a row not yet verified.
ResultRow Row(const std::string& url, const std::string& engine = "Alpha") {
    return {engine, "fox", url, "Pending", kImagePending};
}

// Appends straight to the program's list, with no search and no network. The window still counts
// the rows as an unsaved change, which several tests rely on.
void AddRows(WindowUnderTest& w, const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        w.window->Core().Rows().Append(Row(url));
    }
}

// Reads the file back from disk, so a comparison with it proves what was written and in which
// order, whatever the window shows.
std::vector<std::string> FileUrls(const std::string& path) {
    std::vector<std::string> urls;
    for (const ResultRow& row : ReadSearchFile(path).Document.Rows) {
        urls.push_back(row.Url);
    }
    return urls;
}

// The addresses in the order the view shows them.
std::vector<std::string> ViewUrls(const WindowUnderTest& w) {
    // The view's own model is read, so sorting and filtering show in the result, unlike with
    // RowUrls. Column 2 is the address. Its display text is shortened when very long, so this
    // helper suits short addresses.
    const QAbstractItemModel* model = w.Find<ResultView>("lvResults")->model();
    std::vector<std::string> urls;
    for (int r = 0; r < model->rowCount(); ++r) {
        urls.push_back(ToBytes(model->index(r, 2).data().toString()));
    }
    return urls;
}

std::string WriteSearch(const ProgramFolder& folder, const std::string& name,
                        const std::vector<std::string>& urls, const std::string& keywords = "fox") {
    SearchDocument document;
    document.Keywords = keywords;
    for (const std::string& url : urls) {
        document.Rows.push_back(Row(url));
    }
    const std::string path = folder.File(name);
    WriteSearchFile(path, document);
    return path;
}

// Selects the view's rows given (indices of the view), as Ctrl+clicks would.
void SelectViewRows(const WindowUnderTest& w, const std::vector<int>& rows) {
    auto* view = w.Find<ResultView>("lvResults");
    // The selections below add to one another, so what was selected before has to go first. The
    // indices count rows as shown; once the view is sorted or filtered they differ from the
    // positions in the program's list.
    view->clearSelection();
    for (const int row : rows) {
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Answers every Exclude Link dialog that opens with OK, until `limit` were answered.
class ExcludeAnswerer {
public:
    // Each dialog runs its own modal loop inside the one Exclude command, so a single queued click
    // would answer only the first. The repeating timer keeps firing in those nested loops and
    // answers each as it appears. Create the object before the click that opens the dialogs,
    // because that click returns only after the last of them.
    ExcludeAnswerer(QObject* context, int limit) : limit_(limit) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, context, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Between two dialogs, or while one is closing, there is nothing to answer, and the
            // tick must not be counted.
            if (dialog == nullptr || !dialog->isVisible()) {
                return;
            }
            // The count goes up before the test, so the dialog that is cancelled is counted as
            // well. With a limit of 1, the first dialog gets OK, the second makes the count 2 and
            // is rejected, and Answered() gives 2.
            if (++answered_ > limit_) {
                dialog->reject();
                return;
            }
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        timer_.start();
    }
    int Answered() const { return answered_; }

private:
    QTimer timer_;
    int limit_;
    int answered_ = 0;
};

} // namespace

// Each test builds its own program folder and window, and drives the window through widget names
// and a script that answers the questions and file dialogs. The script also records what was
// asked, so a test can check that a question came, or did not.
class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    // Recent files, engine ticks and column widths are kept between sessions, so without this a
    // test or data row would start with what an earlier one left behind.
    void init() { ClearSettings(); }

    void unsavedChangesPrompt_data();
    void unsavedChangesPrompt();
    void untitledSaveAsksForANameAndCancelKeepsTheSearch();
    void captionMarksUnsavedChanges();
    void saveAsKeepsTheRowsAndChangesTheCurrentFile();
    void recentFiles();
    void keyboard();
    void escapeStopsTheRunningCommand();
    void multiRowCopyDelLaunch();
    void multiRowExclude();
    void contextMenuActsOnTheSelection();
    void sortingAndFilteringLeaveTheSavedOrder();
    void tooltipShowsTheWholeAddress();
    void countsAfterAPass();
    void launchStatus();
    void pickerTicksAndColumnWidthsAreKept();
    void editorsAskBeforeDiscardingChanges();
    void boxCaptionsToggleAndGreyOut();
    void readOnlyProgramFolderUsesTheUserDataFolder();
    void picturesWithoutTheIconTheme();
    void pickerShowsSixEnginesAtTheFirstSize();
};

void DesktopTest::unsavedChangesPrompt_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<SaveChangesAnswer>("choice");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("saved");

    // Four ways to leave the search, three answers and two states make 24 rows. The unchanged rows
    // still script an answer, to show that it is not used.
    for (const char* command : {"New", "Open", "Exit", "close"}) {
        const struct {
            const char* name;
            SaveChangesAnswer choice;
        } choices[] = {{"Save", SaveChangesAnswer::Save},
                       {"Discard", SaveChangesAnswer::Discard},
                       {"Cancel", SaveChangesAnswer::Cancel}};
        for (const auto& c : choices) {
            for (const bool changed : {true, false}) {
                // Only Cancel on a changed search stops the command. Changed with Discard gives
                // goesOn true and saved false; unchanged with Cancel gives goesOn true, as the
                // question never comes.
                const bool goesOn = !changed || c.choice != SaveChangesAnswer::Cancel;
                const bool saved = changed && c.choice == SaveChangesAnswer::Save;
                QTest::addRow("%s, %s, %s", command, changed ? "changed" : "unchanged", c.name)
                    << QString(command) << changed << c.choice << goesOn << saved;
            }
        }
    }
}

void DesktopTest::unsavedChangesPrompt() {
    QFETCH(QString, command);
    QFETCH(bool, changed);
    QFETCH(SaveChangesAnswer, choice);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);

    const ProgramFolder folder;
    folder.WriteEngines(kEngines);
    const std::string first = WriteSearch(folder, "first.vsrk", {"http://a/", "http://b/"});
    const std::string second = WriteSearch(folder, "second.vsrk", {"http://z/"});
    WindowUnderTest w(folder);
    w.Start({ToQString(first)});
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // A search just loaded must count as unchanged, otherwise the rows without a change would be
    // asked the question too.
    QVERIFY(!w.window->HasUnsavedChanges());
    if (changed) {
        AddRows(w, {"http://c/"});
        QVERIFY(w.window->HasUnsavedChanges());
    }

    // The answer is scripted before the command, because the question comes up while the click or
    // close is still running. choices feeds the save question, answers the file dialogs.
    w.script.choices = {choice};
    if (command == "New") {
        Click(w, "btnNew");
    } else if (command == "Open") {
        w.script.answers = {ToQString(second)};
        Click(w, "btnOpen");
    } else if (command == "Exit") {
        Click(w, "btnExit");
    } else {
        w.window->close();
    }

    const auto asked = w.script.Of("ask");
    QCOMPARE(asked.size(), size_t(changed ? 1 : 0));
    if (changed) {
        QCOMPARE(asked[0].text, QString("Save changes to first.vsrk?"));
        QCOMPARE(asked[0].caption, QString("first.vsrk"));
    }
    const std::vector<std::string> firstRows = {"http://a/", "http://b/"};
    const std::vector<std::string> changedRows = {"http://a/", "http://b/", "http://c/"};
    // The file on disk is the proof of the answer: it has three rows only after Save, and its
    // first two after Discard, after Cancel, or with nothing changed.
    QCOMPARE(FileUrls(first), saved ? changedRows : firstRows);

    if (command == "New") {
        QCOMPARE(RowUrls(w).empty(), goesOn);
        QCOMPARE(w.window->Core().CurrentSearchFile(), goesOn ? std::string() : first);
    } else if (command == "Open") {
        // Cancel comes before the file dialog: nothing is asked for.
        QCOMPARE(w.script.Of("open").size(), size_t(goesOn ? 1 : 0));
        // Cancel leaves both the current file and the rows in the window as they were, including
        // the row not yet saved.
        QCOMPARE(w.window->Core().CurrentSearchFile(), goesOn ? second : first);
        QCOMPARE(RowUrls(w), goesOn ? std::vector<std::string>{"http://z/"}
                                    : (changed ? changedRows : firstRows));
    } else {
        // Exit and the window's own close must behave alike: the window stays visible only when
        // the question was cancelled.
        QCOMPARE(w.window->isVisible(), !goesOn);
    }
    QVERIFY(w.script.Of("error").empty());
}

void DesktopTest::untitledSaveAsksForANameAndCancelKeepsTheSearch() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    AddRows(w, {"http://a/"});

    // Save on a search never saved asks for a name; cancelling that cancels New.
    w.script.choices = {SaveChangesAnswer::Save};
    Click(w, "btnNew");
    QCOMPARE(w.script.Of("ask").size(), size_t(1));
    QCOMPARE(w.script.Of("ask")[0].text, QString("Save changes to Untitled?"));
    QCOMPARE(w.script.Of("save").size(), size_t(1));
    QCOMPARE(RowUrls(w), std::vector<std::string>{"http://a/"});

    // Given a name, the search is saved there and New goes on.
    const std::string path = started.folder.File("named.vsrk");
    w.script.choices = {SaveChangesAnswer::Save};
    w.script.answers = {ToQString(path)};
    Click(w, "btnNew");
    QVERIFY(RowUrls(w).empty());
    QCOMPARE(FileUrls(path), std::vector<std::string>{"http://a/"});
}

void DesktopTest::captionMarksUnsavedChanges() {
    const ProgramFolder folder;
    folder.WriteEngines(kEngines);
    const std::string first = WriteSearch(folder, "first.vsrk", {"http://a/", "http://b/"});
    WindowUnderTest w(folder);
    w.Start({ToQString(first)});
    QCOMPARE(w.window->windowTitle(), QString("first.vsrk : Vestrel"));

    auto* keywords = w.Find<QLineEdit>("txtKeywords");
    keywords->setText("fox jumps");
    QCOMPARE(w.window->windowTitle(), QString("*first.vsrk : Vestrel"));
    // The mark compares the present content with what was saved; it does not merely note that
    // something was edited, so typing the old text back clears it.
    keywords->setText("fox"); // back as saved
    QCOMPARE(w.window->windowTitle(), QString("first.vsrk : Vestrel"));

    SelectViewRows(w, {0});
    Click(w, "btnDel");
    QCOMPARE(w.window->windowTitle(), QString("*first.vsrk : Vestrel"));
    Click(w, "btnSave");
    QCOMPARE(w.window->windowTitle(), QString("first.vsrk : Vestrel"));
    QCOMPARE(FileUrls(first), std::vector<std::string>{"http://b/"});

    // The search was saved just above, so New goes ahead without a question and the caption falls
    // back to the program's name alone.
    Click(w, "btnNew");
    QCOMPARE(w.window->windowTitle(), QString("Vestrel"));
    AddRows(w, {"http://c/"});
    QCOMPARE(w.window->windowTitle(), QString("*Vestrel"));
}

void DesktopTest::saveAsKeepsTheRowsAndChangesTheCurrentFile() {
    const ProgramFolder folder;
    folder.WriteEngines(kEngines);
    const std::string first = WriteSearch(folder, "first.vsrk", {"http://a/", "http://b/"});
    WindowUnderTest w(folder);
    w.Start({ToQString(first)});
    AddRows(w, {"http://c/"});

    const std::string copy = folder.File("copy.vsrk");
    w.script.answers = {ToQString(copy)};
    Click(w, "btnSaveAs");
    const std::vector<std::string> rows = {"http://a/", "http://b/", "http://c/"};
    QCOMPARE(RowUrls(w), rows);
    QCOMPARE(FileUrls(copy), rows);
    // The old file must keep its two rows: Save As writes the added row only to the new file.
    QCOMPARE(FileUrls(first), (std::vector<std::string>{"http://a/", "http://b/"}));
    QCOMPARE(w.window->Core().CurrentSearchFile(), copy);
    QCOMPARE(w.window->windowTitle(), QString("copy.vsrk : Vestrel"));
    QCOMPARE(w.window->ApplicationTitle(), QString("copy.vsrk"));
    QVERIFY(!w.window->HasUnsavedChanges());

    // Save now writes the new file; Save As asks again although a file is current.
    AddRows(w, {"http://d/"});
    // The fourth row reaches the copy while the number of save dialogs stays at 1, which shows
    // that Save went to the current file without asking.
    Click(w, "btnSave");
    QCOMPARE(FileUrls(copy).size(), size_t(4));
    QCOMPARE(w.script.Of("save").size(), size_t(1));
    // The one scripted name was used up by the first Save As. Cancelling must leave the copy as
    // the current file.
    Click(w, "btnSaveAs"); // cancelled
    QCOMPARE(w.script.Of("save").size(), size_t(2));
    QCOMPARE(w.window->Core().CurrentSearchFile(), copy);
}

void DesktopTest::recentFiles() {
    const ProgramFolder folder;
    folder.WriteEngines(kEngines);
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        paths.push_back(WriteSearch(folder, "s" + std::to_string(i) + ".vsrk",
                                    {"http://" + std::to_string(i) + "/"}));
    }
    {
        // The inner block ends the first session, window and all, before the second window is
        // built on the same folder.
        WindowUnderTest w(folder);
        w.Start();
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        for (const std::string& path : paths) {
            w.script.answers = {ToQString(path)};
            Click(w, "btnOpen");
        }
        // Opened again: it moves to the top, no twin.
        w.script.answers = {ToQString(paths[4])};
        Click(w, "btnOpen");
        // The list holds six entries, newest first. Opening 0 to 7 leaves 7, 6, 5, 4, 3, 2;
        // opening 4 again takes it from its place and puts it on top: 4, 7, 6, 5, 3, 2.
        const QStringList expected = {ToQString(paths[4]), ToQString(paths[7]),
                                      ToQString(paths[6]), ToQString(paths[5]),
                                      ToQString(paths[3]), ToQString(paths[2])};
        QCOMPARE(w.window->RecentFiles(), expected);
        w.window->close();
    }
    // The next session lists them on the File page, and an entry opens its file.
    WindowUnderTest w(folder);
    w.Start();
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QCOMPARE(w.window->RecentFiles().size(), 6);
    auto* menu = w.Find<QToolButton>("btnRecent")->menu();
    QVERIFY(menu != nullptr);
    // The menu is not popped up here; the signal is sent by hand so that entries filled in at that
    // moment are there to read.
    emit menu->aboutToShow();
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 6);
    // Only the end of the text is compared, so an entry may carry something in front of the path.
    // Entry 1 is file 7, as file 4 was opened last.
    QVERIFY(actions[1]->text().endsWith(ToQString(paths[7])));
    actions[1]->trigger();
    QCOMPARE(w.window->Core().CurrentSearchFile(), paths[7]);
    QCOMPARE(RowUrls(w), std::vector<std::string>{"http://7/"});
    QCOMPARE(w.window->RecentFiles().constFirst(), ToQString(paths[7]));
}

void DesktopTest::keyboard() {
    struct Case {
        const char* name;
        // The focus is part of each case, as Delete and Ctrl+C mean one thing in the list and
        // another in the keywords.
        const char* focus; // the widget the key goes to
        QKeyCombination key;
        std::function<void(WindowUnderTest&)> check;
    };
    const std::vector<Case> cases = {
        {"Ctrl+N is New", "lvResults", Qt::CTRL | Qt::Key_N,
         [](WindowUnderTest& w) { QVERIFY(RowUrls(w).empty()); }},
        {"Ctrl+O is Open", "lvResults", Qt::CTRL | Qt::Key_O,
         [](WindowUnderTest& w) { QCOMPARE(w.script.Of("open").size(), size_t(1)); }},
        {"Ctrl+S is Save", "txtKeywords", Qt::CTRL | Qt::Key_S,
         [](WindowUnderTest& w) {
             // The detail recorded with a save dialog is the file suffix, which tells Save from
             // Export although both go through the same kind of dialog.
             QCOMPARE(w.script.Of("save").size(), size_t(1));
             QCOMPARE(w.script.Of("save")[0].detail, QString("vsrk"));
         }},
        {"Ctrl+Shift+S is Save As", "lvResults", Qt::CTRL | Qt::SHIFT | Qt::Key_S,
         [](WindowUnderTest& w) { QCOMPARE(w.script.Of("save").size(), size_t(1)); }},
        {"Ctrl+E is Export", "lvResults", Qt::CTRL | Qt::Key_E,
         [](WindowUnderTest& w) {
             QCOMPARE(w.script.Of("save").size(), size_t(1));
             QCOMPARE(w.script.Of("save")[0].detail, QString("html"));
         }},
        {"Enter in the keywords is Go", "txtKeywords", QKeyCombination(Qt::Key_Return),
         [](WindowUnderTest& w) {
             // Every engine is unticked before the key is sent, so Go runs to its end without the
             // network and leaves an empty list.
             QCOMPARE(w.window->StatusText(), QString("Completed Search"));
             QVERIFY(RowUrls(w).empty());
         }},
        {"Delete in the list is Del", "lvResults", QKeyCombination(Qt::Key_Delete),
         [](WindowUnderTest& w) {
             QCOMPARE(RowUrls(w), (std::vector<std::string>{"http://a/", "http://c/"}));
         }},
        {"Delete in the keywords edits them", "txtKeywords", QKeyCombination(Qt::Key_Delete),
         [](WindowUnderTest& w) { QCOMPARE(RowUrls(w).size(), size_t(3)); }},
        {"Ctrl+C in the list is Copy", "lvResults", Qt::CTRL | Qt::Key_C,
         [](WindowUnderTest&) {
             QCOMPARE(QGuiApplication::clipboard()->text(), QString("http://b/"));
         }},
        {"Ctrl+C in the keywords copies their text", "txtKeywords", Qt::CTRL | Qt::Key_C,
         [](WindowUnderTest&) { QCOMPARE(QGuiApplication::clipboard()->text(), QString("fox")); }},
        {"Escape with nothing running does nothing", "lvResults", QKeyCombination(Qt::Key_Escape),
         [](WindowUnderTest& w) {
             QCOMPARE(RowUrls(w).size(), size_t(3));
             QVERIFY(!w.window->Core().StopRequested());
         }},
    };
    // Each case gets its own window, because the keys change the rows, the keywords or the current
    // file, and the next case needs the same start.
    for (const Case& c : cases) {
        StartedWindow started(kEngines);
        WindowUnderTest& w = started.w;
        ShowActive(w);
        AddRows(w, {"http://a/", "http://b/", "http://c/"});
        auto* picker = w.Find<QListWidget>("lbEngines");
        for (int i = 0; i < picker->count(); ++i) {
            picker->item(i)->setCheckState(Qt::Unchecked); // Go asks no engine
        }
        auto* keywords = w.Find<QLineEdit>("txtKeywords");
        keywords->setText("fox");
        keywords->selectAll();
        SelectViewRows(w, {1});
        QGuiApplication::clipboard()->setText("before");
        // The rows added above are unsaved, so commands such as New and Open ask about them first;
        // Discard lets them go on.
        w.script.choices = {SaveChangesAnswer::Discard};

        auto* target = w.Find<QWidget>(c.focus);
        // A widget on a hidden tab page cannot take the focus, so the page is changed before
        // setFocus. The focus then arrives through the event loop, hence the retrying check.
        w.Find<QTabWidget>("pcMain")->setCurrentIndex(2);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, c.key.key(), c.key.keyboardModifiers());
        c.check(w);
        // A failed check inside the lambda returns only from the lambda. The test has to look for
        // the failure itself, to stop here and say which case it was.
        if (QTest::currentTestFailed()) {
            qWarning("case: %s", c.name);
            return;
        }
    }
}

void DesktopTest::escapeStopsTheRunningCommand() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    ShowActive(w);
    bool stopSeen = false;
    QVERIFY(!w.window->Core().StopRequested());
    // The key is sent from inside the command, since a stop request matters only while one runs.
    // keyClick delivers the event before it returns, so the flag can be read on the next line.
    w.window->RunLongCommand([&] {
        QTest::keyClick(w.Find<QWidget>("lvResults"), Qt::Key_Escape);
        stopSeen = w.window->Core().StopRequested();
    });
    QVERIFY(stopSeen);
}

void DesktopTest::multiRowCopyDelLaunch() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    AddRows(w, {"http://a/", "http://b/", "ftp://c/", "http://d/", "http://e/"});

    // The rows are picked out of order on purpose: the copied text must follow the list, 1, 2, 3,
    // and not the order of selection.
    SelectViewRows(w, {3, 1, 2});
    Click(w, "btnCopy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("http://b/\nftp://c/\nhttp://d/"));

    Click(w, "btnLaunch");
    QCOMPARE(w.opened.size(), size_t(2)); // the ftp row is refused, the others go
    QCOMPARE(w.opened[0], QUrl("http://b/"));
    QCOMPARE(w.opened[1], QUrl("http://d/"));

    // The selection made for Copy is still in force, so this removes rows 1 to 3 in one go, the
    // refused one included.
    Click(w, "btnDel");
    QCOMPARE(RowUrls(w), (std::vector<std::string>{"http://a/", "http://e/"}));

    // Every row selected: the list is emptied.
    SelectViewRows(w, {0, 1});
    Click(w, "btnDel");
    QVERIFY(RowUrls(w).empty());
}

void DesktopTest::multiRowExclude() {
    const ProgramFolder folder;
    folder.WriteEngines(kEngines);
    folder.WriteExclusions({"ads"});
    WindowUnderTest w(folder);
    w.Start();
    AddRows(w, {"http://a/", "http://b/", "http://c/"});
    // Rows 2 and 0 are picked with a gap between them. The file then shows that they are offered
    // in list order, and that the row between them is left out.
    SelectViewRows(w, {2, 0});
    {
        ExcludeAnswerer answerer(w.window.get(), 2);
        Click(w, "btnExclude");
        QCOMPARE(answerer.Answered(), 2);
    }
    QCOMPARE(ReadFile(folder.File("exclude.lst")),
             std::string("ads\r\nhttp://a/\r\nhttp://c/\r\n"));
    QCOMPARE(RowUrls(w).size(), size_t(3)); // the rows stay

    // Cancel ends the round: the rows after it are not offered.
    SelectViewRows(w, {0, 1, 2});
    {
        // Three rows are selected but only two dialogs may come: the first gets OK, the second
        // Cancel. A count of 3 would mean that the round went on after Cancel.
        ExcludeAnswerer answerer(w.window.get(), 1);
        Click(w, "btnExclude");
        QCOMPARE(answerer.Answered(), 2); // one OK, one Cancel
    }
    // The address accepted in this round was in the list already, and it is appended again:
    // duplicates are not merged here.
    QCOMPARE(ReadFile(folder.File("exclude.lst")),
             std::string("ads\r\nhttp://a/\r\nhttp://c/\r\nhttp://a/\r\n"));
}

void DesktopTest::contextMenuActsOnTheSelection() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    ShowActive(w);
    AddRows(w, {"http://a/", "http://b/", "http://c/"});
    auto* view = w.Find<ResultView>("lvResults");

    // The cases share one window and run in order, so the one that deletes comes last. It leaves a
    // single row, on which the verify step below builds.
    const struct {
        std::vector<int> selected;
        int clicked;
        const char* action;
        std::vector<std::string> rowsAfter;
        QString clipboard;
    } cases[] = {
        // A click on a selected row keeps the whole selection.
        {{0, 2}, 2, "&Copy", {"http://a/", "http://b/", "http://c/"}, "http://a/\nhttp://c/"},
        // A click outside the selection selects that row alone.
        {{0, 2}, 1, "&Copy", {"http://a/", "http://b/", "http://c/"}, "http://b/"},
        {{0, 1}, 0, "&Delete", {"http://c/"}, "unchanged"},
    };
    for (const auto& c : cases) {
        QGuiApplication::clipboard()->setText("unchanged");
        SelectViewRows(w, c.selected);
        QStringList titles;
        // Asking for the menu blocks until it closes, so the choice is queued beforehand and runs
        // in the menu's own loop. Closing the menu at the end lets the request below return.
        QTimer::singleShot(0, w.window.get(), [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu != nullptr);
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    titles << action->text();
                }
                if (action->text() == c.action) {
                    action->trigger();
                }
            }
            menu->close();
        });
        // visualRect and the signal's position both use the viewport's coordinates, so the centre
        // of the cell can be passed on as it is.
        const QRect cell = view->visualRect(view->model()->index(c.clicked, 1));
        emit view->customContextMenuRequested(cell.center());
        QCOMPARE(titles, (QStringList{"&Launch", "&Copy", "&Exclude", "&Delete", "&Verify selected",
                                      "&Rank over the runs..."}));
        QCOMPARE(RowUrls(w), c.rowsAfter);
        QCOMPARE(QGuiApplication::clipboard()->text(), c.clipboard);
    }
    // Verify selected checks the selected rows only (a port that refuses: they fail).
    AddRows(w, {"http://127.0.0.1:1/x", "http://127.0.0.1:1/y"});
    // One row was left by the delete case, so the two new ones are rows 1 and 2. Only row 2 is
    // selected; row 1 keeping its Pending status proves that the pass did not touch it.
    SelectViewRows(w, {2});
    QTimer::singleShot(0, w.window.get(), [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == "&Verify selected") {
                action->trigger();
            }
        }
        menu->close();
    });
    emit view->customContextMenuRequested(view->visualRect(view->model()->index(2, 1)).center());
    QCOMPARE(w.window->Core().Rows().At(1).Status, std::string("Pending"));
    QCOMPARE(w.window->Core().Rows().At(2).Status, std::string("Failed"));
}

void DesktopTest::sortingAndFilteringLeaveTheSavedOrder() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    ShowActive(w);
    const std::vector<std::string> listed = {"http://c/", "http://a/", "http://d/", "http://b/"};
    AddRows(w, listed);
    auto* view = w.Find<ResultView>("lvResults");
    QHeaderView* header = view->horizontalHeader();
    const auto clickHeading = [&](int column) {
        // The click goes to the middle of the heading, away from the edges where a press would
        // start to resize a column. A section at 100 that is 60 wide is clicked at 130.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };

    clickHeading(2);
    QCOMPARE(ViewUrls(w),
             (std::vector<std::string>{"http://a/", "http://b/", "http://c/", "http://d/"}));
    // Only the view is reordered; the program's own list, which is what gets saved, still has the
    // order in which the rows were added.
    QCOMPARE(RowUrls(w), listed);
    clickHeading(2);
    QCOMPARE(ViewUrls(w),
             (std::vector<std::string>{"http://d/", "http://c/", "http://b/", "http://a/"}));
    const std::string saved = started.folder.File("sorted.vsrk");
    w.script.answers = {ToQString(saved)};
    Click(w, "btnSave");
    QCOMPARE(FileUrls(saved), listed);

    // A row picked in the sorted view is the row the commands act on.
    SelectViewRows(w, {0}); // http://d/
    Click(w, "btnCopy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("http://d/"));
    Click(w, "btnDel");
    QCOMPARE(RowUrls(w), (std::vector<std::string>{"http://c/", "http://a/", "http://b/"}));
    clickHeading(2); // the third click gives back the list's own order
    QCOMPARE(ViewUrls(w), RowUrls(w));

    // The filter narrows the view only.
    auto* filter = w.Find<QLineEdit>("txtFilter");
    // The capital letter shows that case is ignored. The slash makes the text match only one
    // address, and keeps it from matching the engine title Alpha.
    QTest::keyClicks(filter, "A/");
    QCOMPARE(ViewUrls(w), std::vector<std::string>{"http://a/"});
    QCOMPARE(w.Find<QLabel>("sbarCounts")->text(), QString("1 of 3 rows"));
    SelectViewRows(w, {0});
    Click(w, "btnCopy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("http://a/"));
    // The file is written while two rows are filtered out, and it must still hold all three.
    Click(w, "btnSave");
    QCOMPARE(FileUrls(saved), (std::vector<std::string>{"http://c/", "http://a/", "http://b/"}));
    filter->clear();
    QCOMPARE(ViewUrls(w).size(), size_t(3));
    QCOMPARE(w.Find<QLabel>("sbarCounts")->text(), QString("3 rows"));
}

void DesktopTest::tooltipShowsTheWholeAddress() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    // The address is 5017 characters long. The cell shows a shortened text, while the tooltip has
    // to give the full address in each of the four columns checked.
    const std::string longUrl = "http://a.example/" + std::string(5000, 'x');
    AddRows(w, {longUrl});
    const QAbstractItemModel* model = w.Find<ResultView>("lvResults")->model();
    QVERIFY(model->index(0, 2).data().toString().size() < int(longUrl.size()));
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(model->index(0, column).data(Qt::ToolTipRole).toString(), ToQString(longUrl));
    }
}

// Addresses on a port that refuses at once: every row of the pass fails, quickly.
void DesktopTest::countsAfterAPass() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    AddRows(w, {"http://127.0.0.1:1/a", "http://127.0.0.1:1/b"});
    auto* counts = w.Find<QLabel>("sbarCounts");
    QCOMPARE(counts->text(), QString("2 rows"));
    Click(w, "btnVerify");
    // The tallies appear only after a pass has run; before it the label gives just the number of
    // rows.
    QCOMPARE(counts->text(), QString("2 rows, Passed: 0, Failed: 2"));
    w.script.choices = {SaveChangesAnswer::Discard};
    Click(w, "btnNew");
    // New has to drop the tallies along with the rows, or the old results would stand beside an
    // empty list.
    QCOMPARE(counts->text(), QString("0 rows"));
}

void DesktopTest::launchStatus() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    AddRows(w, {"file:///etc/passwd", "http://a/"});
    bool openerWorks = true;
    // This opener answers as openerWorks says at the moment of the call, so each step can make the
    // desktop succeed or fail without installing another one.
    SetDesktopOpener([&](const QUrl&) { return openerWorks; });

    const struct {
        int row;
        bool opener;
        QString status;
    } steps[] = {
        {0, true, "Only http and https links are launched"},
        {1, true, ""}, // the refusal clears once a launch works
        {1, false, "The desktop found no program to open the link"},
        {1, true, ""},
    };
    for (const auto& s : steps) {
        openerWorks = s.opener;
        SelectViewRows(w, {s.row});
        Click(w, "btnLaunch");
        QCOMPARE(w.window->StatusText(), s.status);
    }
}

void DesktopTest::pickerTicksAndColumnWidthsAreKept() {
    const ProgramFolder folder;
    folder.WriteEngines(kEngines);
    std::vector<int> shares;
    {
        WindowUnderTest w(folder);
        w.Start();
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        w.Find<QListWidget>("lbEngines")->item(1)->setCheckState(Qt::Unchecked);
        auto* view = w.Find<ResultView>("lvResults");
        // The stored shares are compared rather than pixel widths. Making column 0 narrower than
        // column 1 gives the next session a layout that can be recognised.
        view->horizontalHeader()->resizeSection(0, 60); // as a drag would
        shares = view->ColumnShares();
        QCOMPARE(shares.size(), size_t(ResultModel::kColumnCount));
        QVERIFY(shares[0] < shares[1]);
        w.window->close();
    }
    // An engine added meanwhile comes ticked; the one unticked by title stays unticked, also
    // at another place in the list.
    folder.WriteEngines(
        {"Delta,http://delta.example/?q=,@", kEngines[0], kEngines[1], kEngines[2]});
    WindowUnderTest w(folder);
    w.Start();
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    auto* picker = w.Find<QListWidget>("lbEngines");
    QStringList ticked;
    for (int i = 0; i < picker->count(); ++i) {
        if (picker->item(i)->checkState() == Qt::Checked) {
            ticked << picker->item(i)->text();
        }
    }
    QCOMPARE(ticked, (QStringList{"Delta", "Alpha", "Gamma"}));
    auto* view = w.Find<ResultView>("lvResults");
    const std::vector<int> restored = view->ColumnShares();
    QCOMPARE(restored.size(), shares.size());
    for (size_t c = 0; c < shares.size(); ++c) {
        QVERIFY(std::abs(restored[c] - shares[c]) <= 2); // rounding of the stored shares
    }
    QVERIFY(view->horizontalHeader()->sectionSize(0) < view->horizontalHeader()->sectionSize(1));
    // New and Open replace the rows, not the columns.
    const int firstWidth = view->horizontalHeader()->sectionSize(0);
    AddRows(w, {"http://a/"});
    Click(w, "btnNew");
    // New empties the table; the width and the shares have to come through that unchanged.
    QCOMPARE(view->horizontalHeader()->sectionSize(0), firstWidth);
    QCOMPARE(view->ColumnShares(), restored);
}

// Escape, the close box and Cancel, on both list editors, with and without a change.
void DesktopTest::editorsAskBeforeDiscardingChanges() {
    const ProgramFolder folder;
    folder.WriteEngines(kEngines);
    folder.WriteExclusions({"ads", "tracker"});
    WindowUnderTest w(folder);
    w.Start();
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));

    // Two editors, three ways out, two states and two answers make 24 rounds in the same window.
    // The recorded calls are cleared at the start of each, so the counts below belong to one
    // round.
    for (const char* editor : {"btnEditEngines", "btnExclusionsEditor"}) {
        for (const char* way : {"Escape", "close box", "Cancel"}) {
            for (const bool changed : {false, true}) {
                for (const bool discard : {true, false}) {
                    const QString name = QString("%1, %2, %3, %4")
                                             .arg(editor, way, changed ? "changed" : "unchanged",
                                                  discard ? "discard" : "keep");
                    w.script.calls.clear();
                    w.script.discards = {discard};
                    bool stayedOpen = false;
                    // The answer is prepared before the click, because the editor is modal and the
                    // click returns only once it has closed. The flag it returns proves that the
                    // editor did open.
                    const auto answered = AnswerNextModal<QDialog>(w.window.get(), [&](QDialog& d) {
                        auto* list = d.findChild<QTableWidget*>();
                        if (changed) {
                            list->selectRow(0);
                            d.findChild<QPushButton*>("btnDelete")->click();
                        }
                        if (QString(way) == "Escape") {
                            QTest::keyClick(&d, Qt::Key_Escape);
                        } else if (QString(way) == "close box") {
                            d.close();
                        } else {
                            d.findChild<QPushButton*>("btnCancel")->click();
                        }
                        // Visibility is read here, while the editor may still be open; after the
                        // lambda it is closed in any case.
                        stayedOpen = d.isVisible();
                        w.script.discards = {true}; // the fixture's own close goes through
                    });
                    Click(w, editor);
                    QVERIFY2(*answered, qPrintable(name));
                    const auto asked = w.script.Of("discard");
                    // Without a change there is no question. With one, discarding asks once;
                    // keeping asks twice, first for the way out under test and again when the
                    // fixture closes the editor that stayed open.
                    QVERIFY2(asked.size() == size_t(changed ? (discard ? 1 : 2) : 0),
                             qPrintable(name));
                    QVERIFY2(stayedOpen == (changed && !discard), qPrintable(name));
                    if (changed) {
                        QCOMPARE(asked[0].text,
                                 QString(editor) == "btnEditEngines"
                                     ? QString("Discard the changes to the engine list?")
                                     : QString("Discard the changes to the exclusion "
                                               "list?"));
                    }
                }
            }
        }
    }
    // Nothing was written: only OK writes.
    QCOMPARE(ReadFile(folder.File("exclude.lst")), std::string("ads\r\ntracker\r\n"));
}

// The caption beside a box: a click toggles the box, and it greys out with it.
void DesktopTest::boxCaptionsToggleAndGreyOut() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    const struct {
        const char* box;
        int page;
    } boxes[] = {{"chkWhole1", 2}, {"chkWhole2", 2}, {"chkAutoV", 4}};
    auto* pages = w.Find<QTabWidget>("pcMain");
    for (const auto& b : boxes) {
        pages->setCurrentIndex(b.page);
        auto* box = w.Find<QCheckBox>(b.box);
        QLabel* caption = nullptr;
        // The caption has no name to look it up by, so it is found as a label directly under the
        // box's own parent. If a parent held several such labels, the last would be taken.
        for (QLabel* label :
             box->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            caption = label;
        }
        QVERIFY2(caption != nullptr, b.box);
        // chkWhole2 is enabled only with chkMulti on and chkWhole1 only with it off, so the mode
        // is set to suit the box before its caption is clicked.
        w.Find<QCheckBox>("chkMulti")->setChecked(QString(b.box) == "chkWhole2");
        QVERIFY(box->isEnabled());
        const bool before = box->isChecked();
        QTest::mouseClick(caption, Qt::LeftButton);
        QCOMPARE(box->isChecked(), !before);
        QVERIFY(caption->isEnabled());
        if (QString(b.box) != "chkAutoV") {
            // The other mode disables the box, and its caption with it; a click changes nothing.
            w.Find<QCheckBox>("chkMulti")->setChecked(QString(b.box) != "chkWhole2");
            QVERIFY(!box->isEnabled());
            QVERIFY(!caption->isEnabled());
            QTest::mouseClick(caption, Qt::LeftButton);
            // The box still has the value from the first click, so the click on the greyed caption
            // did not toggle it back.
            QCOMPARE(box->isChecked(), !before);
        }
    }
}

namespace {

// The folder made read-only as an install under a system prefix is: a read-only bind mount
// (root may write anywhere else), or without the right to mount, the folder's mode.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder) : folder_(folder) {
        // The folder is first bound onto itself, since only a mount can be made read-only on its
        // own. Linux ignores the read-only flag on the call that creates a bind mount, so a second
        // call, a remount, sets it.
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            mounted_ = true;
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        } else {
            // Read and execute let the owner still list and enter the folder; only writing is
            // taken away.
            std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
        }
    }
    // Undoes whichever way the constructor took. This has to happen before the folder itself is
    // removed, so the object must be destroyed ahead of the ProgramFolder. A detached unmount
    // works even if something in the folder is still in use.
    ~ReadOnlyFolder() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        } else {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        }
    }
    // Asks the system instead of relying on the steps above. Root may write whatever the mode
    // says, so after the fallback this can still be false, and the test is then skipped.
    bool ReadOnly() const { return ::access(folder_.c_str(), W_OK) != 0; }

private:
    std::string folder_;
    bool mounted_ = false;
};

} // namespace

void DesktopTest::readOnlyProgramFolderUsesTheUserDataFolder() {
    const ProgramFolder folder("lib");
    folder.WriteEngines({kEngines[0], kEngines[1]});
    folder.WriteExclusions({"ads"});
    const TempDir dataHome;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // Set before the first window is built, so that the user's data folder lies in a temporary
    // place and not in the real home.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome.Path().string()));
    const std::string programFolder = std::filesystem::path(folder.ProgramFile()).parent_path();
    const std::string data = (dataHome.Path() / "Vestrel").string();
    {
        const ReadOnlyFolder readOnly(programFolder);
        if (!readOnly.ReadOnly()) {
            // QSKIP returns from the function at once, so the variable is put back first.
            qputenv("XDG_DATA_HOME", previous);
            QSKIP("the program folder cannot be made read-only here");
        }
        {
            WindowUnderTest w(folder);
            w.Start();
            const ProgramPaths& paths = w.window->Core().Paths();
            QCOMPARE(paths.EngineListPath(), data + "/Vestrel.lst");
            QCOMPARE(paths.ExclusionPath(), data + "/exclude.lst");
            QCOMPARE(paths.CacheFolder(), data + "/cache");
            QCOMPARE(paths.HelpPath(), folder.File("Vestrel.html")); // the guide stays installed
            QVERIFY(std::filesystem::is_directory(data + "/cache"));
            // The first start copies the installed list byte for byte, so the user begins with the
            // same two engines.
            QCOMPARE(ReadFile(data + "/Vestrel.lst"), ReadFile(folder.EngineListPath()));
            QCOMPARE(w.Find<QListWidget>("lbEngines")->count(), 2);

            // Exclude writes the user's copy; the installed list stays as installed.
            AddRows(w, {"http://a/"});
            SelectViewRows(w, {0});
            ExcludeAnswerer answerer(w.window.get(), 1);
            Click(w, "btnExclude");
            QCOMPARE(ReadFile(data + "/exclude.lst"), std::string("ads\r\nhttp://a/\r\n"));
            QCOMPARE(ReadFile(folder.File("exclude.lst")), std::string("ads\r\n"));
        }
        // The next start keeps the user's edited copy: seeding fills only what is missing.
        WriteFile(data + "/Vestrel.lst", kEngines[2] + "\r\n");
        WindowUnderTest w(folder);
        w.Start();
        QCOMPARE(w.Find<QListWidget>("lbEngines")->count(), 1);
        QCOMPARE(w.Find<QListWidget>("lbEngines")->item(0)->text(), QString("Gamma"));
    }
    // Writable again: the lists are the ones beside the program, as always.
    WindowUnderTest w(folder);
    QCOMPARE(w.window->Core().Paths().EngineListPath(), folder.EngineListPath());
    qputenv("XDG_DATA_HOME", previous);
}

// A machine without the icon theme: every picture comes from the copies built in, at the size
// asked for.
void DesktopTest::picturesWithoutTheIconTheme() {
    // These three settings belong to the whole process, so they are saved here and put back at the
    // end for the tests that follow.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName("no-such-theme");
    for (int i = 0; i < kCommandPictureCount; ++i) {
        // Proves first that the theme really offers nothing under this name; otherwise the picture
        // below might have come from the theme.
        QVERIFY2(!QIcon::hasThemeIcon(CommandPictureName(i)), qPrintable(CommandPictureName(i)));
        const QPixmap picture = CommandPicture(i);
        QVERIFY2(!picture.isNull(), qPrintable(CommandPictureName(i)));
        QCOMPARE(picture.size(), QSize(kCommandPictureSize, kCommandPictureSize));
        QVERIFY(ThemePicture(CommandPictureName(i)).availableSizes().contains(QSize(48, 48)));
    }
    for (int i = 0; i < kRowPictureCount; ++i) {
        QVERIFY2(!RowPicture(i).isNull(), qPrintable(RowPictureName(i)));
    }
    QVERIFY(ThemePicture("no-such-picture").isNull());
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackSearchPaths(fallbackPaths);
    QIcon::setThemeName(theme);
}

void DesktopTest::pickerShowsSixEnginesAtTheFirstSize() {
    const ProgramFolder folder;
    // Seven engines are listed so that the picker has more than the six it must show. No search is
    // run, so none of these services is asked anything.
    folder.WriteEngines({"DuckDuckGo,https://html.duckduckgo.com/html/?q=,@",
                         "Bing,https://www.bing.com/search?q=,@",
                         "Brave,https://search.brave.com/search?q=,@",
                         "Mojeek,https://www.mojeek.com/search?q=,@",
                         "Wikipedia,https://en.wikipedia.org/w/index.php?search=,&fulltext=1",
                         "Yahoo,https://search.yahoo.com/search?p=,@",
                         "Startpage,https://www.startpage.com/do/search?q=,@"});
    WindowUnderTest w(folder);
    w.Start();
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QCOMPARE(w.window->size(), QSize(718, 500));
    // The picker's page has to be in front before its items are measured, as their rectangles mean
    // something only once the list is laid out.
    w.Find<QTabWidget>("pcMain")->setCurrentIndex(3);
    auto* picker = w.Find<QListWidget>("lbEngines");
    QTRY_VERIFY(picker->isVisible());
    int whole = 0;
    for (int i = 0; i < picker->count(); ++i) {
        const QRect item = picker->visualItemRect(picker->item(i));
        // contains() is true only for a rectangle that lies wholly inside, so a row cut off at the
        // lower edge does not count towards the six.
        whole += picker->viewport()->rect().contains(item) ? 1 : 0;
    }
    QVERIFY2(whole >= 6, qPrintable(QString::number(whole)));
}

int main(int argc, char* argv[]) {
    return RunGuiTest<DesktopTest>(argc, argv);
}

#include "desktop_gui_test.moc"
