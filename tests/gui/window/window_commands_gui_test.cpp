// The main window's start-up and commands, driven by object name on the real window.
#include "gui/common/editor_support_dialog.h"
#include "gui/common/text_bytes.h"
#include "gui/window/busy_animation.h"
#include "gui/window/file_name_edit.h"
#include "gui/window/main_window.h"
#include "gui/window/result_view.h"
#include "support/dialog_driver.h"
#include "window_actions.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <stdexcept>

using namespace vestrel;
using namespace vestrel::test;

// Lets the meta-type system carry std::string, which the columns of errorBoxText_data go through;
// it must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::string)

namespace {

// The text before the first comma becomes the title in the picker, so these two lines are expected
// there as "Alpha" and "Beta".
const std::vector<std::string> kTwoEngines = {"Alpha,http://alpha.example/?q=,@",
                                              "Beta,http://beta.example/s?q=,&x=1"};

// An empty picker counts as ticked, because the loop never runs; the start-up rows without an
// engine list rely on that.
bool AllTicked(const WindowUnderTest& w) {
    const auto* picker = w.Find<QListWidget>("lbEngines");
    for (int i = 0; i < picker->count(); ++i) {
        if (picker->item(i)->checkState() != Qt::Checked) {
            return false;
        }
    }
    return true;
}

// Test paths are byte strings, while the window and the scripted dialog answers take QString.
// Going through ToQString keeps bytes such as 0xE9 recoverable.
QString Local(const std::string& text) {
    return ToQString(text);
}

// Appends straight to the core's rows, so a test gets result rows without running a search. The
// rows differ in their address alone, which is what RowUrls reads back to tell them apart.
void AddRows(WindowUnderTest& w, const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        w.window->Core().Rows().Append({"Alpha", "fox", url, "Pending", 0});
    }
}

// Rows count from zero, so 1 is the second row. The commands under test act on this selection, not
// on an index of their own.
void SelectRow(const WindowUnderTest& w, int row) {
    w.Find<ResultView>("lvResults")->selectRow(row);
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills a table, and the slot
// without that ending then runs once per row. Each test builds its own program folder and window,
// either through StartedWindow or by hand where something must be set before Start. It then
// presses buttons by object name and compares widgets, the core's rows, files on disk, opened
// addresses and the dialog calls kept in the script. Dialogs are answered from that script, so a
// test that expects none checks that the script stayed empty.
class WindowCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and before each data row. Settings outlive a window, so without this
    // the multi mode stored by settingsRoundTrip could be restored into a later test.
    void init() { ClearSettings(); }

    void startUp_data();
    void startUp();
    void failedStartUpStepSkipsTheRest();

    void errorBoxText_data();
    void errorBoxText();
    void errorBoxShowsAnyFailureWithTheApplicationTitle();

    void modeBoxes_data();
    void modeBoxes();

    void rowCommandsWithoutSelectionDoNothing();
    void copyPutsTheSelectedAddressOnTheClipboard();
    void delRemovesOnlyTheSelectedRow();
    void launch_data();
    void launch();
    void doubleClickLaunchesTheRow();

    void importCommand();
    void browseFillsThePhraseFileField();
    void fileFilters_data();
    void fileFilters();

    void longCommandsAreRefusedWhileOneRuns();
    void closeDuringALongOperationWaitsForItsEnd();
    void settingsHooksRunOnFirstShowAndAcceptedClose();
    void settingsRoundTrip();
    void runPort();
    void eightBitBytesAtTheWindow();
};

// A row pairs the state of the folder and the command line with the picker titles, the error texts
// and the paths given to the open-search hook. startUp writes the import files for each row, so a
// row that expects no "Gamma" shows that the import was not done.
void WindowCommandsTest::startUp_data() {
    QTest::addColumn<bool>("listExists");
    QTest::addColumn<QStringList>("arguments"); // "%D/" stands for the program folder
    QTest::addColumn<QStringList>("picker");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("openedSearches");

    const QStringList both = {"Alpha", "Beta"};
    const QStringList merged = {"Alpha", "Beta", "Gamma"};
    QTest::newRow("list, no argument")
        << true << QStringList{} << both << QStringList{} << QStringList{};
    // more.vsri does exist here and would add "Gamma". The empty picker and the single error show
    // that start-up ended at the missing list, before it reached the argument.
    QTest::newRow("no list: error, empty picker, argument not acted on")
        << false << QStringList{"%D/more.vsri"} << QStringList{}
        << QStringList{"Cannot open file %D/Vestrel.lst."} << QStringList{};
    QTest::newRow("no list, saved search not opened")
        << false << QStringList{"%D/saved.vsrk"} << QStringList{}
        << QStringList{"Cannot open file %D/Vestrel.lst."} << QStringList{};
    QTest::newRow(".vsri imports")
        << true << QStringList{"%D/more.vsri"} << merged << QStringList{} << QStringList{};
    QTest::newRow(".VSRI imports")
        << true << QStringList{"%D/MORE.VSRI"} << merged << QStringList{} << QStringList{};
    QTest::newRow(".VsRi imports")
        << true << QStringList{"%D/More.VsRi"} << merged << QStringList{} << QStringList{};
    // saved.vsrk is never written: the hook just records the path, so what is tested is the choice
    // between import and search.
    QTest::newRow("other extension opens a search")
        << true << QStringList{"%D/saved.vsrk"} << both << QStringList{}
        << QStringList{"%D/saved.vsrk"};
    // The dot belongs to the folder x.vsri, and the file name after the slash has none, so the
    // path must go to the search hook and not to the import.
    QTest::newRow("dot only in the folder: no extension")
        << true << QStringList{"%D/x.vsri/name"} << both << QStringList{}
        << QStringList{"%D/x.vsri/name"};
    // The picker stays without "Gamma", which shows that more.vsri in second place was not
    // imported.
    QTest::newRow("second argument ignored")
        << true << QStringList{"%D/saved.vsrk", "%D/more.vsri"} << both << QStringList{}
        << QStringList{"%D/saved.vsrk"};
    // The list is loaded before the argument is looked at, so both engines stay in the picker
    // although the import fails.
    QTest::newRow("missing import file")
        << true << QStringList{"%D/missing.vsri"} << both
        << QStringList{"Cannot open file %D/missing.vsri."} << QStringList{};
}

void WindowCommandsTest::startUp() {
    QFETCH(bool, listExists);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, picker);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, openedSearches);

    const ProgramFolder folder;
    // This replaces "%D/" together with its slash, so it has to end in a separator: "%D/more.vsri"
    // becomes the folder's path followed by "more.vsri".
    const QString dir = Local(folder.File(""));
    // Takes the list by value, so the fetched columns keep their placeholders and each is expanded
    // where it is used.
    const auto expand = [&](QStringList texts) {
        for (QString& t : texts) {
            t.replace("%D/", dir);
        }
        return texts;
    };
    if (listExists) {
        folder.WriteEngines(kTwoEngines);
    }
    // Three spellings are written so that each argument names a real file where file names are
    // case-sensitive. The second line repeats Alpha in capitals and must not become a fourth title
    // in the merged picker.
    for (const char* name : {"more.vsri", "MORE.VSRI", "More.VsRi"}) {
        folder.WriteFile(name, {"Gamma,http://gamma.example/?q=,@",
                                "ALPHA,HTTP://ALPHA.EXAMPLE/?Q=,@"}); // known, by case
    }
    // Makes the dot in "%D/x.vsri/name" part of a real folder.
    std::filesystem::create_directories(folder.File("x.vsri"));

    WindowUnderTest w(folder);
    QStringList searches;
    // Has to be set before Start, which is where the command-line argument is acted on.
    w.window->SetOpenSearchHook([&](const QString& path) { searches << path; });
    w.Start(expand(arguments));

    QCOMPARE(PickerTitles(w), picker);
    // Covers imported engines too: "Gamma" must arrive ticked like those from the list.
    QVERIFY(AllTicked(w));
    QStringList shownErrors;
    for (const DialogCall& call : w.script.Of("error")) {
        QCOMPARE(call.caption, QString("Vestrel"));
        shownErrors << call.text;
    }
    QCOMPARE(shownErrors, expand(errors));
    QCOMPARE(searches, expand(openedSearches));
    // A missing list is reported but not created, so a failed start leaves no empty engine list
    // behind.
    if (!listExists) {
        QVERIFY(!std::filesystem::exists(folder.EngineListPath()));
    }
}

// Uses the move to the first tab as a sign that start-up got to its end. The first window shows
// that a good start moves from page 3 to page 0; the second fails on its argument and must still
// be on page 3.
void WindowCommandsTest::failedStartUpStepSkipsTheRest() {
    const ProgramFolder folder;
    folder.WriteEngines(kTwoEngines);
    {
        // The inner block destroys this window before the second one is built on the same folder.
        WindowUnderTest w(folder);
        w.Find<QTabWidget>("pcMain")->setCurrentIndex(3);
        w.Start();
        QCOMPARE(w.Find<QTabWidget>("pcMain")->currentIndex(), 0); // the "File" page
    }
    WindowUnderTest w(folder);
    // Stands in for a saved search that can't be read. The error has to be caught inside Start,
    // because the test goes on to read the box it produced.
    w.window->SetOpenSearchHook([](const QString&) { throw Error("Cannot open file x.vsrk"); });
    w.Find<QTabWidget>("pcMain")->setCurrentIndex(3);
    w.Start({"x.vsrk"});
    QCOMPARE(w.script.Of("error").size(), size_t(1));
    QCOMPARE(w.script.Of("error")[0].text, QString("Cannot open file x.vsrk."));
    QCOMPARE(w.Find<QTabWidget>("pcMain")->currentIndex(), 3);
}

// The rows fix a rule that looks at the last byte and its place in the character order: a full
// stop is added when that byte sorts after '.', which is 0x2E. So '/' (0x2F) and '9' (0x39) get
// one, while '-' (0x2D), '!' (0x21) and a blank (0x20) do not, and neither does a full stop
// itself.
void WindowCommandsTest::errorBoxText_data() {
    QTest::addColumn<std::string>("message");
    QTest::addColumn<std::string>("shown");
    QTest::newRow("letter") << std::string("Cannot open file a.lst")
                            << std::string("Cannot open file a.lst.");
    QTest::newRow("digit") << std::string("code 9") << std::string("code 9.");
    QTest::newRow("slash sorts after") << std::string("/tmp/") << std::string("/tmp/.");
    QTest::newRow("full stop") << std::string("done.") << std::string("done.");
    QTest::newRow("hyphen sorts before") << std::string("a -") << std::string("a -");
    QTest::newRow("exclamation") << std::string("no!") << std::string("no!");
    QTest::newRow("blank") << std::string("a ") << std::string("a ");
    // The byte 0xE9 has to be compared as unsigned, 233. As a signed char it would be -23, sort
    // before '.', and the full stop would be left out.
    QTest::newRow("byte above 127") << std::string("caf\xe9") << std::string("caf\xe9.");
    QTest::newRow("empty") << std::string() << std::string();
}

void WindowCommandsTest::errorBoxText() {
    QFETCH(std::string, message);
    QFETCH(std::string, shown);
    // The window's error box and the editors' share this one rule.
    QCOMPARE(ErrorBoxText(message), ToQString(shown));
}

// Guarded returns false when the callable throws and true otherwise. It has to catch more than the
// program's own Error type, so the test throws a standard exception and then a plain int.
void WindowCommandsTest::errorBoxShowsAnyFailureWithTheApplicationTitle() {
    StartedWindow started(kTwoEngines);
    WindowUnderTest& w = started.w;
    QCOMPARE(w.window->ApplicationTitle(), QString("Vestrel"));
    QVERIFY(!w.window->Guarded([] { throw std::runtime_error("Disk gone"); }));
    // Changed between the two failures, so the second box shows that the caption is read when the
    // error occurs and not fixed at start-up.
    w.window->SetApplicationTitle("saved.vsrk");
    QVERIFY(!w.window->Guarded([] { throw 42; }));
    // A callable that succeeds adds no box, which is why the count below is two after three calls.
    QVERIFY(w.window->Guarded([] {}));

    const std::vector<DialogCall> errors = w.script.Of("error");
    QCOMPARE(errors.size(), size_t(2));
    QCOMPARE(errors[0].caption, QString("Vestrel"));
    QCOMPARE(errors[0].text, QString("Disk gone."));
    QCOMPARE(errors[1].caption, QString("saved.vsrk"));
    // An int carries no message, so the test asks just for some text and leaves the wording open.
    QVERIFY(!errors[1].text.isEmpty());
    // The application title is not the window caption.
    QCOMPARE(w.window->windowTitle(), QString("Vestrel"));
}

// An action is a verb and a box name: "click" goes through the button as a user does, "tick" and
// "untick" set the state from code. The two counts are the toggled signals expected from each box.
void WindowCommandsTest::modeBoxes_data() {
    QTest::addColumn<bool>("startMulti");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("singleTicked");
    QTest::addColumn<int>("singleChanges");
    QTest::addColumn<int>("multiChanges");

    // Single mode: txtKeywords and chkWhole1 enabled; multi mode: feFilename and chkWhole2.
    QTest::newRow("start-up state") << false << "none" << true << 0 << 0;
    QTest::newRow("click Multi") << false << "click chkMulti" << false << 1 << 1;
    // Clicking the ticked box unticks it, and the other box must then take over, so the mode flips
    // whichever box is clicked.
    QTest::newRow("click ticked Single") << false << "click chkSingle" << false << 1 << 1;
    QTest::newRow("click ticked Multi") << true << "click chkMulti" << true << 1 << 1;
    QTest::newRow("click Single in multi mode") << true << "click chkSingle" << true << 1 << 1;
    QTest::newRow("program ticks Multi") << false << "tick chkMulti" << false << 1 << 1;
    QTest::newRow("program unticks Single") << false << "untick chkSingle" << false << 1 << 1;
    QTest::newRow("program unticks Multi") << true << "untick chkMulti" << true << 1 << 1;
    // Setting a state the box already has emits no toggled signal, so neither handler runs and
    // both counts stay zero.
    QTest::newRow("program ticks ticked Single") << false << "tick chkSingle" << true << 0 << 0;
    QTest::newRow("program unticks unticked Multi") << false << "untick chkMulti" << true << 0 << 0;
    QTest::newRow("program ticks Single in multi mode")
        << true << "tick chkSingle" << true << 1 << 1;
}

// Checks that exactly one of the two boxes is ticked after each action, and that the input fields
// of the other mode are disabled without losing what was entered.
void WindowCommandsTest::modeBoxes() {
    QFETCH(bool, startMulti);
    QFETCH(QString, action);
    QFETCH(bool, singleTicked);
    QFETCH(int, singleChanges);
    QFETCH(int, multiChanges);

    StartedWindow started(kTwoEngines);
    WindowUnderTest& w = started.w;
    auto* single = w.Find<QCheckBox>("chkSingle");
    auto* multi = w.Find<QCheckBox>("chkMulti");
    auto* keywords = w.Find<QLineEdit>("txtKeywords");
    auto* whole1 = w.Find<QCheckBox>("chkWhole1");
    auto* file = w.Find<FileNameEdit>("feFilename");
    auto* whole2 = w.Find<QCheckBox>("chkWhole2");
    // Both modes' fields are filled before any switch, so the checks at the end can tell disabling
    // from clearing.
    keywords->setText("red fox");
    whole1->setChecked(true);
    file->setText("/data/phrases.txt");
    whole2->setChecked(true);
    // Switches before the spies exist, so the move into multi mode is not counted in the changes.
    if (startMulti) {
        multi->click();
    }

    QSignalSpy singleSpy(single, &QCheckBox::toggled);
    QSignalSpy multiSpy(multi, &QCheckBox::toggled);
    // For "none" this picks chkMulti, but no branch below matches, so nothing is touched.
    QCheckBox* target = action.endsWith("chkSingle") ? single : multi;
    // The order of these tests does not matter, since "untick" does not begin with "tick".
    if (action.startsWith("click")) {
        target->click();
    } else if (action.startsWith("tick")) {
        target->setChecked(true);
    } else if (action.startsWith("untick")) {
        target->setChecked(false);
    }

    QCOMPARE(single->isChecked(), singleTicked);
    // One expected value serves both boxes, as they must be opposite: both ticked or both clear
    // fails here.
    QCOMPARE(multi->isChecked(), !singleTicked);
    QCOMPARE(keywords->isEnabled(), singleTicked);
    QCOMPARE(whole1->isEnabled(), singleTicked);
    QCOMPARE(file->isEnabled(), !singleTicked);
    QCOMPARE(whole2->isEnabled(), !singleTicked);
    // Each box changed at most once: the handlers settle without looping.
    QCOMPARE(int(singleSpy.count()), singleChanges);
    QCOMPARE(int(multiSpy.count()), multiChanges);
    // Disabling keeps texts and ticks.
    QCOMPARE(keywords->text(), QString("red fox"));
    QVERIFY(whole1->isChecked());
    QCOMPARE(file->text(), QString("/data/phrases.txt"));
    QVERIFY(whole2->isChecked());
    QVERIFY(w.script.calls.empty());
}

// Runs the commands twice, first on an empty list and then on two rows with none selected, because
// appending rows must not select one.
void WindowCommandsTest::rowCommandsWithoutSelectionDoNothing() {
    StartedWindow started(kTwoEngines);
    WindowUnderTest& w = started.w;
    for (const bool withRows : {false, true}) {
        if (withRows) {
            AddRows(w, {"http://a.example/", "http://b.example/"});
        }
        // Marker texts: a command that wrote to the clipboard or the status line would replace
        // them, even if it did nothing else.
        QGuiApplication::clipboard()->setText("untouched");
        w.window->SetStatusText("before");
        for (const char* name : {"btnCopy", "btnDel", "btnLaunch"}) {
            Click(w, name);
        }
        // Calls the handler directly, since without rows there is no cell to double-click.
        w.window->lvResultsDblClick();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("untouched"));
        QCOMPARE(w.window->Core().Rows().Count(), withRows ? size_t(2) : size_t(0));
        QVERIFY(w.opened.empty());
        QCOMPARE(w.window->StatusText(), QString("before"));
        QVERIFY(w.script.calls.empty());
    }
}

// The middle one of three rows is selected, so copying the first or the last by mistake would
// show.
void WindowCommandsTest::copyPutsTheSelectedAddressOnTheClipboard() {
    StartedWindow started(kTwoEngines);
    WindowUnderTest& w = started.w;
    AddRows(w, {"http://a.example/", "http://b.example/x?y=1", "http://c.example/"});
    SelectRow(w, 1);
    Click(w, "btnCopy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("http://b.example/x?y=1"));
    QCOMPARE(w.window->Core().Rows().Count(), size_t(3));
}

void WindowCommandsTest::delRemovesOnlyTheSelectedRow() {
    StartedWindow started(kTwoEngines);
    WindowUnderTest& w = started.w;
    AddRows(w, {"http://a/", "http://b/", "http://c/", "http://d/"});
    SelectRow(w, 1);
    Click(w, "btnDel");
    QCOMPARE(RowUrls(w), (std::vector<std::string>{"http://a/", "http://c/", "http://d/"}));
    // The view's model has to follow the core's rows after a deletion, not just the core itself.
    QCOMPARE(w.Find<ResultView>("lvResults")->model()->rowCount(), 3);
    SelectRow(w, 2);
    Click(w, "btnDel");
    QCOMPARE(RowUrls(w), (std::vector<std::string>{"http://a/", "http://c/"}));
}

// Launching is limited to http and https addresses that have a host; the other rows are addresses
// that must not reach the system's opener.
void WindowCommandsTest::launch_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened"); // empty: refused

    QTest::newRow("http") << "http://a.example/page?q=1"
                          << "http://a.example/page?q=1";
    QTest::newRow("https") << "https://b.example/"
                           << "https://b.example/";
    // The URL class lowers the scheme and host but keeps the path's case, so "/X" stays a capital.
    QTest::newRow("upper-case scheme") << "HTTP://C.EXAMPLE/X"
                                       << "http://c.example/X";
    QTest::newRow("file address") << "file:///etc/passwd"
                                  << "";
    QTest::newRow("local path") << "/usr/bin/xterm"
                                << "";
    QTest::newRow("script") << "javascript:alert(1)"
                            << "";
    QTest::newRow("ftp") << "ftp://d.example/file"
                         << "";
    // The scheme alone is not enough: with a single slash this parses as http with the path
    // /etc/passwd and an empty host.
    QTest::newRow("no host") << "http:/etc/passwd"
                             << "";
}

void WindowCommandsTest::launch() {
    QFETCH(QString, address);
    QFETCH(QString, opened);
    StartedWindow started(kTwoEngines);
    WindowUnderTest& w = started.w;
    // The first row holds an address that would open, so launching the wrong row shows up in the
    // refused cases as well.
    AddRows(w, {"http://first.example/", address.toStdString()});
    SelectRow(w, 1);
    Click(w, "btnLaunch");
    if (opened.isEmpty()) {
        QVERIFY(w.opened.empty());
        // A refusal is told in the status line and not in a dialog.
        QCOMPARE(w.window->StatusText(), QString("Only http and https links are launched"));
    } else {
        QCOMPARE(w.opened.size(), size_t(1));
        QCOMPARE(w.opened[0], QUrl(opened));
    }
    QCOMPARE(w.window->Core().Rows().Count(), size_t(2));
}

void WindowCommandsTest::doubleClickLaunchesTheRow() {
    StartedWindow started(kTwoEngines);
    WindowUnderTest& w = started.w;
    AddRows(w, {"http://a.example/", "http://b.example/", "http://c.example/"});
    w.window->show();
    // The cell's position is needed for the mouse events below, so the window must be on screen
    // and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    auto* view = w.Find<ResultView>("lvResults");
    const QRect cell = view->visualRect(view->model()->index(2, 2));
    // A user's double-click begins with a plain click, which selects the row. The count below also
    // shows that the plain click launches nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(w.opened.size(), size_t(1));
    QCOMPARE(w.opened[0], QUrl("http://c.example/"));
}

// Presses the import button three times: cancelled, with a missing file, and with a real one. The
// first two must leave the picker and the list file as they were.
void WindowCommandsTest::importCommand() {
    const ProgramFolder folder;
    folder.WriteEngines(kTwoEngines);
    const std::string importFile = folder.WriteFile(
        "more.vsri", {"Gamma,http://g.example/?q=,@", "alpha,HTTP://ALPHA.EXAMPLE/?Q=,@"});
    WindowUnderTest w(folder);
    w.Start();
    auto* picker = w.Find<QListWidget>("lbEngines");
    // The cleared tick is a marker: it survives as long as the picker is not rebuilt, and goes
    // when the import succeeds.
    picker->item(0)->setCheckState(Qt::Unchecked);

    // Cancelled, then a file that is not there: nothing changes.
    w.script.answers = {std::nullopt, Local(folder.File("gone.vsri"))};
    Click(w, "JvTransparentButton1");
    Click(w, "JvTransparentButton1");
    // Both presses did ask for a file, so the unchanged picker is not due to a button that did
    // nothing.
    QCOMPARE(w.script.Of("open").size(), size_t(2));
    QCOMPARE(w.script.Of("open")[0].caption, QString("Vestrel"));
    QCOMPARE(w.script.Of("open")[0].text, QString("Vestrel Import Files (*.vsri);;All Files (*)"));
    QCOMPARE(PickerTitles(w), (QStringList{"Alpha", "Beta"}));
    QCOMPARE(picker->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(ReadLines(folder.EngineListPath()), kTwoEngines);

    w.script.answers = {Local(importFile)};
    Click(w, "JvTransparentButton1");
    QCOMPARE(PickerTitles(w), (QStringList{"Alpha", "Beta", "Gamma"}));
    // A successful import ticks the engines again, including Alpha, which was unticked above.
    QVERIFY(AllTicked(w));
    // Three lines, not four: Gamma was added to the stored list, and the alpha line, which differs
    // from Alpha just in case, was skipped.
    QCOMPARE(ReadLines(folder.EngineListPath()).size(), size_t(3));
    // The missing file chosen in the dialog brought up no error box, unlike a missing import file
    // named at start-up.
    QVERIFY(w.script.Of("error").empty());
}

void WindowCommandsTest::browseFillsThePhraseFileField() {
    StartedWindow started(kTwoEngines);
    WindowUnderTest& w = started.w;
    // The file field is disabled in single mode, so the test switches first.
    Click(w, "chkMulti");
    auto* field = w.Find<FileNameEdit>("feFilename");
    field->setText("/old/list.txt");
    // One answer per press: the first names a file, the second cancels and must keep the text from
    // the first.
    w.script.answers = {QString("/data/my lists/phrases.txt"), std::nullopt};
    Click(w, "feFilenameBrowse");
    QCOMPARE(field->text(), QString("/data/my lists/phrases.txt")); // no quotes
    Click(w, "feFilenameBrowse");
    QCOMPARE(field->text(), QString("/data/my lists/phrases.txt"));
    const std::vector<DialogCall> asked = w.script.Of("open");
    QCOMPARE(asked.size(), size_t(2));
    QCOMPARE(asked[0].caption, QString("Open Search List"));
    QCOMPARE(asked[0].text, QString("Text Files (*.txt);;All Files (*)"));
    // The dialog opens in the folder of the field's old text: "/old/list.txt" gives "/old".
    QCOMPARE(asked[0].detail, QString("/old"));
}

// The pipe form alternates a description with its patterns. The Qt form puts the patterns in
// brackets after the description and separates entries with ";;".
void WindowCommandsTest::fileFilters_data() {
    QTest::addColumn<QString>("pipe");
    QTest::addColumn<QString>("qt");
    // "*.*" has to become "*", because as a Qt pattern it would hide names without a dot.
    QTest::newRow("text") << "Text Files (*.txt)|*.txt|All Files (*.*)|*.*"
                          << "Text Files (*.txt);;All Files (*)";
    QTest::newRow("no shown pattern") << "Saved Searches|*.vsrk"
                                      << "Saved Searches (*.vsrk)";
    // Semicolons between patterns become blanks, the separator Qt expects inside the brackets.
    QTest::newRow("several patterns") << "Pages (*.htm;*.html)|*.htm;*.html"
                                      << "Pages (*.htm *.html)";
    // "Odd" has no pattern after it, so it is left out and does not become an entry that matches
    // nothing.
    QTest::newRow("dangling description") << "Lists (*.lst)|*.lst|Odd"
                                          << "Lists (*.lst)";
}

void WindowCommandsTest::fileFilters() {
    QFETCH(QString, pipe);
    QFETCH(QString, qt);
    QCOMPARE(QtFileFilter(pipe), qt);
}

// RunLongCommand returns true if it ran the callable and false if another was already running. The
// inner calls are made from inside the outer one, as happens when a running operation lets the
// window handle clicks.
void WindowCommandsTest::longCommandsAreRefusedWhileOneRuns() {
    StartedWindow started(kTwoEngines);
    WindowUnderTest& w = started.w;
    AddRows(w, {"http://a/", "http://b/"});
    SelectRow(w, 0);

    bool innerRan = false;
    const bool ran = w.window->RunLongCommand([&] {
        // A check that fails in here leaves just the lambda; Qt Test still records the failure for
        // the test.
        QVERIFY(w.window->LongOperationRunning());
        QVERIFY(!w.window->RunLongCommand([&] { innerRan = true; }));
        QCOMPARE(w.window->StatusText(), QString("Busy - press Stop first"));
        // Resets the status line, so that the next "Busy" text is known to come from the next
        // click and not from the one before.
        w.window->SetStatusText("running");
        Click(w, "btnDel"); // would pull a row from under the running operation
        QCOMPARE(w.window->Core().Rows().Count(), size_t(2));
        QCOMPARE(w.window->StatusText(), QString("Busy - press Stop first"));
        w.window->SetStatusText("running");
        // A new search is refused by the same guard as a deletion.
        Click(w, "btnGo");
        QCOMPARE(w.window->StatusText(), QString("Busy - press Stop first"));
        Click(w, "btnCopy"); // does not change the rows: allowed
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("http://a/"));
        Click(w, "btnStop"); // allowed, and what a run needs
        QVERIFY(w.window->Core().StopRequested());
    });
    QVERIFY(ran);
    QVERIFY(!innerRan);
    QVERIFY(!w.window->LongOperationRunning());
    QVERIFY(w.script.Of("error").empty());

    // A failing long command releases the guard too.
    QVERIFY(!w.window->Guarded(
        [&] { w.window->RunLongCommand([] { throw Error("Cannot create file x"); }); }));
    // The exception passes through RunLongCommand to Guarded, and the running state must be
    // cleared on that way out too, or later commands would stay refused.
    QVERIFY(!w.window->LongOperationRunning());
    Click(w, "btnDel");
    QCOMPARE(RowUrls(w), std::vector<std::string>{"http://b/"});
}

// A close during a run asks the operation to stop and is put off until it has returned; the
// settings are saved at the real close, not at the first attempt.
void WindowCommandsTest::closeDuringALongOperationWaitsForItsEnd() {
    const ProgramFolder folder;
    folder.WriteEngines(kTwoEngines);
    WindowUnderTest w(folder);
    int saves = 0;
    w.window->SetSettingsHooks({}, [&] { ++saves; });
    w.Start();
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));

    w.window->RunLongCommand([&] {
        Click(w, "btnExit");
        QVERIFY(w.window->isVisible());
        QVERIFY(w.window->Core().StopRequested()); // the close pressed Stop
        QCOMPARE(saves, 0);
        // A loop that clears the flag after this (a pass over no rows) is stopped at its next
        // pump.
        w.window->Core().VerifyRows(std::vector<RowId>{});
        // Confirms that the empty pass did clear the flag, so the true value after ProcessMessages
        // can't be left over from the Exit click.
        QVERIFY(!w.window->Core().StopRequested());
        w.window->ProcessMessages();
        QVERIFY(w.window->Core().StopRequested());
        QVERIFY(w.window->isVisible());
    });
    // Polls while events are processed, since the delayed close need not be finished when
    // RunLongCommand returns.
    QTRY_VERIFY(!w.window->isVisible());
    // One save in total: the attempt that was put off must not have added another.
    QCOMPARE(saves, 1);
}

void WindowCommandsTest::settingsHooksRunOnFirstShowAndAcceptedClose() {
    const ProgramFolder folder;
    folder.WriteEngines(kTwoEngines);
    WindowUnderTest w(folder);
    int restores = 0;
    int saves = 0;
    w.window->SetSettingsHooks([&] { ++restores; }, [&] { ++saves; });
    w.Start();
    // Start must not restore; that waits for the first show.
    QCOMPARE(restores, 0);
    w.window->show();
    // Hiding and showing again must neither restore a second time nor count as a close that saves.
    w.window->hide();
    w.window->show();
    QCOMPARE(restores, 1);
    QCOMPARE(saves, 0);
    QVERIFY(w.window->close());
    QCOMPARE(saves, 1);

    // A failing hook is shown; the close still happens.
    WindowUnderTest v(folder);
    // An empty function for the restore hook is allowed, so the first show must cope with one that
    // is not set.
    v.window->SetSettingsHooks({}, [] { throw Error("Cannot create file settings"); });
    v.Start();
    v.window->show();
    QVERIFY(v.window->close());
    QCOMPARE(v.script.Of("error").size(), size_t(1));
    QCOMPARE(v.script.Of("error")[0].text, QString("Cannot create file settings."));
}

// The first window writes the settings on closing, the test edits the store, and a second window
// must take up the edited values when it is first shown.
void WindowCommandsTest::settingsRoundTrip() {
    const ProgramFolder folder;
    folder.WriteEngines(kTwoEngines);
    {
        WindowUnderTest first(folder);
        first.Start();
        first.window->show();
        QVERIFY(first.window->close());
    }
    QSettings store("Brannock", "Vestrel");
    store.beginGroup("Vestrel");
    // Ticks are stored as the words "True" and "False". As init cleared the store, these come from
    // the first window, which is in single mode after start-up.
    QCOMPARE(store.value("chkSingle_Checked").toString(), QString("True"));
    QCOMPARE(store.value("chkMulti_Checked").toString(), QString("False"));
    QCOMPARE(store.value("FormVersion").toString(), QString("0"));
    // Reading ignores case, so "true" ticks the box, but "yes" is not taken as true and leaves
    // chkWhole1 clear.
    store.setValue("chkAutoV_Checked", "true");
    store.setValue("chkWhole1_Checked", "yes");
    store.setValue("chkMulti_Checked", "True");
    store.setValue("chkSingle_Checked", "False");
    // Writes the edits out before the second window reads the settings through its own object.
    store.sync();

    WindowUnderTest second(folder);
    second.Start();
    second.window->show();
    QVERIFY(second.Find<QCheckBox>("chkAutoV")->isChecked());
    QVERIFY(!second.Find<QCheckBox>("chkWhole1")->isChecked());
    QVERIFY(second.Find<QCheckBox>("chkMulti")->isChecked());
    QVERIFY(!second.Find<QCheckBox>("chkSingle")->isChecked());
    // Restoring the ticks must bring the fields along: the file field is enabled and the phrase
    // field disabled, as after a click on chkMulti.
    QVERIFY(second.Find<FileNameEdit>("feFilename")->isEnabled());
    QVERIFY(!second.Find<QLineEdit>("txtKeywords")->isEnabled());
    QVERIFY(second.script.Of("error").empty());
}

// Drives the window through the RunPort and CompletionKeys interfaces it implements, and reads the
// result off the widgets.
void WindowCommandsTest::runPort() {
    StartedWindow started(kTwoEngines);
    WindowUnderTest& w = started.w;
    RunPort& port = *w.window;
    CompletionKeys& keys = *w.window;

    w.Find<QListWidget>("lbEngines")->item(1)->setCheckState(Qt::Unchecked);
    QVERIFY(w.window->IsEngineTicked(0));
    QVERIFY(!w.window->IsEngineTicked(1));
    // Index 2 is one past the last engine, and size_t(-1) wraps to the largest value. Both must
    // answer false and not reach for a picker item that is not there.
    QVERIFY(!w.window->IsEngineTicked(2));
    QVERIFY(!w.window->IsEngineTicked(size_t(-1)));

    port.SetStatusText("Adding http://x/");
    QCOMPARE(w.Find<QLabel>("sbarText")->text(), QString("Adding http://x/"));
    auto* bar = w.Find<QProgressBar>("pbar");
    port.SetProgressMax(7);
    port.SetProgressPosition(3);
    QCOMPARE(bar->maximum(), 7);
    QCOMPARE(bar->value(), 3);
    // A QProgressBar whose minimum and maximum are both 0 shows the moving busy display, so a
    // maximum of 0 or less must be turned into a real range with the value at 0.
    for (const int max : {0, -1}) { // one engine, or none: an empty bar, never a "busy" one
        port.SetProgressMax(max);
        port.SetProgressPosition(0);
        QVERIFY(bar->maximum() > bar->minimum());
        QCOMPARE(bar->value(), 0);
    }
    auto* animation = w.Find<BusyAnimation>("sysAni");
    QVERIFY(!animation->Active());
    port.SetBusy(true);
    QVERIFY(animation->Active());
    port.SetBusy(false);
    QVERIFY(!animation->Active());

    // A key is a settings group; its default value the entry "Default". Opening creates it.
    const std::string key = "AppEvents\\Schemes\\Apps\\Vestrel\\Search Complete\\.current";
    // The key does not exist yet, so the answer is empty; the check on the store below shows that
    // the call created the entry.
    QCOMPARE(keys.OpenKey(key), std::string());
    QSettings store("Brannock", "Vestrel");
    // Each backslash in the key becomes a slash, which QSettings uses to separate groups.
    const QString entry = "AppEvents/Schemes/Apps/Vestrel/Search Complete/.current/Default";
    QVERIFY(store.contains(entry));
    store.setValue(entry, "chime.wav");
    store.sync();
    QCOMPARE(keys.OpenKey(key), std::string("chime.wav"));
}

// A program folder, an engine list, a saved search and result rows in an 8-bit code page: the
// window finds its files, shows every text and hands every byte on as it came.
void WindowCommandsTest::eightBitBytesAtTheWindow() {
    // 0xE9 alone is not valid UTF-8, so the folder can be found only if its path keeps the
    // original bytes throughout.
    const ProgramFolder folder("Caf\xe9 tools");
    // Three kinds of title: a lone high byte, valid UTF-8, and the bytes EE BE 80. Those last are
    // the UTF-8 form of U+EF80, a character that also stands for the raw byte 0x80, so decoding
    // them normally would give back one byte instead of three.
    folder.WriteEngines({"Caf\xe9,http://alpha.example/?q=,@",
                         "R\xc3\xa9sum\xc3\xa9,http://beta.example/?q=,@",
                         "\xee\xbe\x80,http://c/,@"});
    folder.WriteExclusions({"ads"});
    // The phrase, the file name and the address all hold a lone 0xE9. The address also holds C3
    // A9, so it mixes both encodings in one string.
    const std::string saved = folder.WriteFile(
        "s\xe9.vsrk", {"k\xe9", "", "SingleTrue", "WholeFalse", "AutoVFalse", "0",
                       "Caf\xe9@p@http://a.example/caf\xe9?q=r\xc3\xa9sum\xc3\xa9@Pending"});
    WindowUnderTest w(folder);
    w.Start({ToQString(saved)}); // as main hands over an argument's bytes

    QVERIFY(w.script.Of("error").empty());
    // Bytes that can't be shown as UTF-8 text appear as U+EF00 plus the byte, so 0xE9 becomes
    // U+EFE9. The second title decodes to its accented letters, and the third is kept as three
    // separate characters.
    QCOMPARE(PickerTitles(w),
             (QStringList{QString("Caf") + QChar(0xEFE9), QString::fromUtf8("R\xc3\xa9sum\xc3\xa9"),
                          QString(QChar(0xEFEE)) + QChar(0xEFBE) + QChar(0xEF80)}));
    // Compares bytes: the path went to QString for Start and must come back unchanged.
    QCOMPARE(w.window->Core().CurrentSearchFile(), saved);
    QCOMPARE(ToBytes(w.Find<QLineEdit>("txtKeywords")->text()), std::string("k\xe9"));
    const std::string url = "http://a.example/caf\xe9?q=r\xc3\xa9sum\xc3\xa9";
    QCOMPARE(RowUrls(w), std::vector<std::string>{url});

    SelectRow(w, 0);
    Click(w, "btnCopy");
    QCOMPARE(ToBytes(QGuiApplication::clipboard()->text()), url);
    Click(w, "btnLaunch");
    QCOMPARE(w.opened.size(), size_t(1));
    // Each high byte is percent-encoded on its own: the lone E9 gives %E9, and C3 A9 gives %C3%A9.
    QCOMPARE(w.opened[0].toEncoded(), QByteArray("http://a.example/caf%E9?q=r%C3%A9sum%C3%A9"));

    // The guide beside the program, its folder's bytes percent-encoded as they are.
    Click(w, "btnContents");
    QCOMPARE(w.opened.size(), size_t(2));
    const std::string guide = folder.File("Vestrel.html");
    // The slash is exempt from the encoding, so the path keeps its separators while the blank and
    // the 0xE9 in the folder name are encoded.
    QCOMPARE(w.opened[1].toEncoded(),
             "file://" + QByteArray(guide.data(), qsizetype(guide.size())).toPercentEncoding("/"));

    // Exclude writes beside the program; the address proposed and kept goes in as it was.
    const auto answered = AnswerNextModal<QDialog>(w.window.get(), [](QDialog& dialog) {
        // The answer is set up before the Exclude click, because the dialog is modal and that
        // click does not return until it is closed. OK is pressed without editing, so the proposed
        // address is what gets stored.
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    Click(w, "btnExclude");
    // Shows that the dialog did appear and was answered; otherwise the file check below would not
    // say why it failed.
    QVERIFY(*answered);
    // The new address follows the existing entry, with its bytes unchanged and each line ending in
    // CR LF.
    QCOMPARE(ReadFileBytes(folder.File("exclude.lst")), "ads\r\n" + url + "\r\n");

    w.window->SetStatusText("Downloading caf\xe9.html to cache");
    // Status texts follow the same byte rule as the titles, so 0xE9 is read back as U+EFE9.
    QCOMPARE(w.window->StatusText(), QString("Downloading caf") + QChar(0xEFE9) + ".html to cache");
    QVERIFY(w.script.Of("error").empty());
}

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
int main(int argc, char* argv[]) {
    return RunGuiTest<WindowCommandsTest>(argc, argv);
}

#include "window_commands_gui_test.moc"
