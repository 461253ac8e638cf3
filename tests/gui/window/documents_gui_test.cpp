// Saved searches and the export driven through the real window: New, Open, Save, Export in
// every format, the command-line open at start-up and the settings restore that follows it.
#include "common/line_file.h"
#include "common/lossless_utf8.h"
#include "documents/export_formats.h"
#include "documents/saved_search.h"
#include "gui/common/dialogs.h"
#include "gui/common/text_bytes.h"
#include "gui/window/file_name_edit.h"
#include "gui/window/main_window.h"
#include "support/child_process.h"
#include "support/dialog_driver.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>
#include <QStringDecoder>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

using namespace vestrel;
using namespace vestrel::test;

namespace {

// One engine line of three comma-separated fields, written to the program folder before a window
// starts. Rows in the tests name engines that are not in it, such as "Beta" and "Engine 1", so a
// row's caption need not be listed here.
const std::vector<std::string> kEngines = {"Alpha,http://alpha.example/?q=,@"};

// Goes through ToQString so that bytes that are not UTF-8 keep a character of their own; expected
// texts and dialog answers built here then match what the window shows for the same bytes.
QString Local(const std::string& text) {
    return ToQString(text);
}

// click() runs the button's handler before it returns, dialogs answered by the script included, so
// callers can check results on the next line. A missing button is reported by name, and the helper
// returns before the null pointer is used.
void Click(const WindowUnderTest& w, const char* name) {
    auto* button = w.Find<QAbstractButton>(name);
    QVERIFY2(button != nullptr, name);
    button->click();
}

// The search inputs of the window, as the saved search holds them.
struct Inputs {
    QString keywords;
    QString phrase;
    // Chooses which of the two mode boxes Controls::Set ticks: true for chkSingle, false for
    // chkMulti.
    bool single = true;
    // whole1 is enabled in single mode and whole2 in multiple-file mode. A saved search has one
    // flag for both, written as true when either is ticked.
    bool whole1 = false;
    bool whole2 = false;
    bool autoV = false;
};

// Looks up the input widgets once by object name, so a test can fill them and check them in one
// call. The window owns the widgets; a Controls must not be used after its window is gone.
class Controls {
public:
    explicit Controls(const WindowUnderTest& w)
        : single(w.Find<QCheckBox>("chkSingle")), multi(w.Find<QCheckBox>("chkMulti")),
          whole1(w.Find<QCheckBox>("chkWhole1")), whole2(w.Find<QCheckBox>("chkWhole2")),
          autoV(w.Find<QCheckBox>("chkAutoV")), keywords(w.Find<QLineEdit>("txtKeywords")),
          phrase(w.Find<FileNameEdit>("feFilename")) {}

    // Writes to disabled fields too, since setText and setChecked work whatever the mode. Only the
    // wanted mode box is ticked and the other is never cleared here: the window has to do that
    // itself, and InMode checks that it did.
    void Set(const Inputs& in) const {
        keywords->setText(in.keywords);
        phrase->setText(in.phrase);
        (in.single ? single : multi)->setChecked(true);
        whole1->setChecked(in.whole1);
        whole2->setChecked(in.whole2);
        autoV->setChecked(in.autoV);
    }

    // Exactly one mode box ticked, and the fields of that mode enabled.
    bool InMode(bool singleMode) const {
        // For singleMode true, chkSingle must be ticked and chkMulti clear, keywords and whole1
        // enabled, phrase and whole2 disabled. Each part is compared with the expected value, so
        // two ticked boxes or two enabled fields fail as surely as none.
        return single->isChecked() == singleMode && multi->isChecked() == !singleMode &&
               keywords->isEnabled() == singleMode && whole1->isEnabled() == singleMode &&
               phrase->isEnabled() == !singleMode && whole2->isEnabled() == !singleMode;
    }

    QCheckBox* single;
    QCheckBox* multi;
    QCheckBox* whole1;
    QCheckBox* whole2;
    QCheckBox* autoV;
    QLineEdit* keywords;
    FileNameEdit* phrase;
};

// A row written as "caption|phrase|url|status|image".
ResultRow RowOf(const QString& text) {
    const QStringList f = text.split('|');
    return {f[0].toStdString(), f[1].toStdString(), f[2].toStdString(), f[3].toStdString(),
            f.size() > 4 ? f[4].toInt() : kImagePending};
}

// The reverse of RowOf, read from the core's list and not from the table on screen; tests that
// care about the table compare its model's rowCount as well.
QStringList RowTexts(WindowUnderTest& w) {
    QStringList texts;
    for (const ResultRow& row : w.window->Core().Rows().Rows()) {
        texts << Local(row.Caption + "|" + row.Phrase + "|" + row.Url + "|" + row.Status + "|" +
                       std::to_string(row.ImageIndex));
    }
    return texts;
}

// Puts rows straight into the core's list, without running a search. The rows pass through
// QString, so rows with bytes that are not UTF-8 go through AppendRows instead.
void AddRows(WindowUnderTest& w, const QStringList& rows) {
    for (const QString& row : rows) {
        w.window->Core().Rows().Append(RowOf(row));
    }
}

// Sets the one answer the save dialog will get, then presses Save. The answer counts only while
// there is no current file, because Save otherwise writes without asking. Assigning the list, not
// adding to it, drops any answer left from an earlier step.
void SaveAs(WindowUnderTest& w, const std::string& path) {
    w.script.answers = {Local(path)};
    Click(w, "btnSave");
}

// Answers the open dialog with `path`. An empty answer list stands for a cancelled dialog, so
// tests of cancelling clear the list and call Click themselves.
void OpenFile(WindowUnderTest& w, const std::string& path) {
    w.script.answers = {Local(path)};
    Click(w, "btnOpen");
}

// The caption, application title and current file that name `path` (or none when empty).
void CheckCurrentFile(WindowUnderTest& w, const std::string& path) {
    // Only the last part of the path is shown: "/x/first.vsrk" gives the title "first.vsrk" and
    // the caption "first.vsrk : Vestrel", or "*first.vsrk : Vestrel" with unsaved changes.
    const QString name = path.empty() ? QString() : QFileInfo(Local(path)).fileName();
    // Rows not saved (from a file that did not open whole, or a save that failed) are unsaved
    // work: the caption marks them.
    const QString mark = w.window->HasUnsavedChanges() ? "*" : "";
    // The mark comes from the window's own state, so this proves that caption and state agree, not
    // which state is right.
    QCOMPARE(w.window->windowTitle(),
             mark + (path.empty() ? QString("Vestrel") : name + " : Vestrel"));
    QCOMPARE(w.window->ApplicationTitle(), path.empty() ? QString("Vestrel") : name);
    // Compared as the full path in bytes, since two files in different folders could share the
    // name shown in the caption.
    QCOMPARE(w.window->Core().CurrentSearchFile(), path);
}

// Lists one level of the folder, without going into subfolders. Tests take it before and after a
// command to show that no file was added, removed or left behind.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so two listings can be compared only after sorting.
    std::sort(names.begin(), names.end());
    return names;
}

// The start of the expected HTML page, with %K for the escaped keywords, used twice, and %N for
// the number of rows. Tests compare whole files byte for byte, so the spacing, letter case and CR
// LF here have to match the writer exactly.
const std::string kExportHead =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
    "<HTML><HEAD><META charset=\"utf-8\"><TITLE>%K : Vestrel</TITLE></HEAD>\r\n"
    "<BODY>\r\n"
    "<h1 align=\"center\">Vestrel Search for \"%K\"</h1>\r\n"
    "<P>These results were generated by Vestrel with a total of %N "
    "results.</p>\r\n"
    "<CENTER>\r\n"
    "<TABLE width=70%>\r\n"
    "<TR>\r\n"
    "       <TD WIDTH=\"75px\"><B><U>Item</U></B></TH>\r\n"
    "       <TD WIDTH=\"150px\"><B><U>Engine</U></B></TH>\r\n"
    "       <TD width=\"150px\"><B><U>Phrase</U></B></TH>\r\n"
    "       <TD width=\"450px\"><B><U>URL</U></B></TH>\r\n"
    "</TR>\r\n";
// Follows the last row of the page. It has nothing to fill in and is appended after the
// replacements in the head.
const std::string kExportFoot = "</TABLE>\r\n"
                                "</CENTER>\r\n"
                                "<center><hr width=30%></center>\r\n"
                                "<P align=\"center\"><font size=-1>Please visit <a "
                                "href=\"https://brannock.example.com/\">Brannock</a> for great "
                                "software and other interesting items.</font></P>\r\n"
                                "</BODY>\r\n"
                                "</HTML>\r\n";

// Replaces from left to right and steps over what it has just inserted. With "&" to "&amp;", the
// search goes on five characters later; without that step it would find the new "&" again and
// never end. `from` must not be empty, for the same reason.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// The export dialog's filter list: HTML first, then the other formats.
const QString kExportFilters =
    "HTML Files (*.html);;CSV Files (*.csv);;JSON Files (*.json);;TSV Files (*.tsv)";

// Rows that test every format's rules: separators, quotes, line breaks, tabs, backslashes, bytes
// that are not UTF-8 and the characters that stand for such bytes in the window.
std::vector<ResultRow> TrickyRows() {
    // The lone byte E9 and the bytes FF FE are not UTF-8. EE BE 80 is valid UTF-8 for U+EF80, the
    // very character that stands for the byte 80 in the window, so a careless mapping would
    // confuse the two. The three image values differ, so rows cannot be swapped unnoticed.
    return {
        {"Alpha", "red fox", "http://a.example/?q=1,2&r=<3>", "Pending", kImagePending},
        {"Be \"ta\"", "x\r\ny\tz \\ @", "http://b.example/caf\xe9", "Passed", kImagePassed},
        {"Caf\xc3\xa9 \xee\xbe\x80", "\xff\xfe,", "", "Failed", kImageFailed},
    };
}

// Appends rows as they are, bytes included, with no trip through QString. Use it for rows that
// RowOf cannot write, such as those holding line breaks with invalid UTF-8.
void AppendRows(WindowUnderTest& w, const std::vector<ResultRow>& rows) {
    for (const ResultRow& row : rows) {
        w.window->Core().Rows().Append(row);
    }
}

// A started window on a program folder with an engine list.
struct Fixture {
    // The engine list is written before Start, so the window finds it when it starts. Tests that
    // need other files or settings in place first build the folder and the window by hand.
    Fixture() : w(folder) {
        folder.WriteEngines(kEngines);
        w.Start();
    }
    // Declared before the window because members are built in this order and destroyed in reverse:
    // the window takes the folder in its constructor, and the folder outlives it.
    ProgramFolder folder;
    WindowUnderTest w;
};

} // namespace

// Drives the real window by its buttons and checks three sides of each command: the widgets and
// the core's rows, the bytes on disk, and the dialogs the script recorded. Each test builds its
// own folder and window, so they share only the stored settings, which init clears. Recorded
// dialog calls add up through a test, so the counts checked are totals so far, not calls since the
// last step.
class DocumentsTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before each test and again before each data row. The settings test depends
    // on this: its first row stores box states, and its second needs an empty store.
    void init() { ClearSettings(); }

    // QTest calls the slot with the _data ending first, then runs the slot of the plain name once
    // for each row it added. The two names must stay in step.
    void roundTrip_data();
    void roundTrip();
    void savedFileBytes();
    void detailsSurviveSaveAndOpen();
    void opening_data();
    void opening();
    void missingFileDoesNothing();
    void saveAsksOnlyWithoutACurrentFile();
    void failedOpenLeavesNoCurrentFile_data();
    void failedOpenLeavesNoCurrentFile();
    void failedSaveKeepsTheCurrentFile();
    void eightBitSearchRoundTrip();
    void newClearsTheSearch_data();
    void newClearsTheSearch();
    void commandLineOpenThenSettingsRestore_data();
    void commandLineOpenThenSettingsRestore();
    void exportThroughTheWindow();
    void exportCancelledOrFailed();
    void commandsRefusedWhileALongOperationRuns();
    void realSaveDialogReplacesWithoutAsking();
    void exportEachFormat_data();
    void exportEachFormat();
    void exportFailureShowsTheFormatsStatus_data();
    void exportFailureShowsTheFormatsStatus();
    void jsonExportCarriesTheWindowsTexts();
    void exportEqualsTheCommandLines();
    void realSaveDialogReportsTheChosenFilter_data();
    void realSaveDialogReportsTheChosenFilter();
    void filterSuffixOfAnEntry();
};

// Each row gives the inputs, the result rows in RowOf's form and the state expected of both whole
// boxes after opening. That last one is true when either box was ticked, because the file does not
// say which.
void DocumentsTest::roundTrip_data() {
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("whole1");
    QTest::addColumn<bool>("whole2");
    QTest::addColumn<bool>("autoV");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("wholeOpened"); // both whole boxes after opening

    const QString row = "Alpha|red fox|http://a.example/x?q=1|Pending|0";
    QStringList many;
    for (int i = 1; i <= 9; ++i) {
        many << QString("Engine %1|phrase %1|http://h%1.example/|Pending|0").arg(i);
    }
    QTest::newRow("empty list") << true << false << false << false << QStringList{} << false;
    QTest::newRow("one row") << true << true << false << true << QStringList{row} << true;
    QTest::newRow("more than six rows") << true << false << false << false << many << false;
    QTest::newRow("empty phrase") << true << false << false << false
                                  << QStringList{"Alpha||http://a.example/|Pending|0"} << false;
    QTest::newRow("@ in phrase") << true << false << false << false
                                 << QStringList{"Alpha|mail @ home|http://a.example/|Pending|0"}
                                 << false;
    QTest::newRow("@ in URL") << true << false << false << false
                              << QStringList{"Alpha|fox|http://u@h.example/p@q|Passed|1"} << false;
    QTest::newRow("@ in both") << true << false << false << false
                               << QStringList{"Alpha|a@b@|HTTPS://user@h.example/@x|Failed|2", row}
                               << false;
    // The status texts Passed and Failed survive; only the image number, which the file does not
    // hold, comes back as 0.
    QTest::newRow("statuses come back pending")
        << true << false << false << false
        << QStringList{"A|p|http://1.example/|Passed|1", "B|p|http://2.example/|Failed|2",
                       "C|p|http://3.example/|Pending|0"}
        << false;
    QTest::newRow("multiple files, second whole box")
        << false << false << true << false << QStringList{row} << true;
    QTest::newRow("multiple files, auto verify")
        << false << false << false << true << QStringList{} << false;
}

// Saves a search, checks the file against lines built here by hand, then opens it over a different
// search and checks the widgets, rows, table and dialogs. Building the lines apart from the writer
// catches an error that saving and opening would share.
void DocumentsTest::roundTrip() {
    QFETCH(bool, single);
    QFETCH(bool, whole1);
    QFETCH(bool, whole2);
    QFETCH(bool, autoV);
    QFETCH(QStringList, rows);
    QFETCH(bool, wholeOpened);

    Fixture f;
    WindowUnderTest& w = f.w;
    const Controls c(w);
    const Inputs in{"red fox & <co>", "/data/phrases list.txt", single, whole1, whole2, autoV};
    c.Set(in);
    AddRows(w, rows);
    const std::string path = f.folder.File("search one.vsrk");
    SaveAs(w, path);
    CheckCurrentFile(w, path);

    // The file: six header lines, then every row as it is, "@" and all; a row whose caption or
    // phrase holds "@" is marked: those fields with "@" as "%40" and a last field "%".
    std::vector<std::string> expected = {in.keywords.toStdString(),
                                         in.phrase.toStdString(),
                                         single ? "SingleTrue" : "SingleFalse",
                                         whole1 || whole2 ? "WholeTrue" : "WholeFalse",
                                         autoV ? "AutoVTrue" : "AutoVFalse",
                                         std::to_string(rows.size() - 1)};
    for (const QString& text : rows) {
        const ResultRow row = RowOf(text);
        // The inserted "%40" holds no "@", so searching on from the same place ends. A "%" already
        // in the text is left as it is.
        const auto marked = [](std::string text) {
            for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
                text.replace(at, 1, "%40");
            }
            return text;
        };
        // The URL and the status are not looked at: only an "@" in the caption or the phrase marks
        // a row.
        const bool mark = row.Caption.Text().find('@') != std::string::npos ||
                          row.Phrase.Text().find('@') != std::string::npos;
        expected.push_back(mark
                               ? marked(row.Caption) + "@" + marked(row.Phrase) + "@" + row.Url +
                                     "@" + row.Status + "@%"
                               : row.Caption + "@" + row.Phrase + "@" + row.Url + "@" + row.Status);
    }
    // Compares lines without regard to how they end; savedFileBytes checks the CR LF.
    QCOMPARE(ReadLines(path), expected);

    // Opened over a different search: everything comes from the file.
    Click(w, "btnNew");
    // Each value is the opposite of what the file should bring, or plainly different, so anything
    // that opening fails to set shows up below.
    c.Set({"other", "/other.txt", !single, !wholeOpened, !wholeOpened, !autoV});
    AddRows(w, {"Z|z|http://z.example/|Pending|0"});
    OpenFile(w, path);

    QCOMPARE(c.keywords->text(), in.keywords);
    QCOMPARE(c.phrase->text(), in.phrase);
    QVERIFY(c.InMode(single));
    QCOMPARE(c.whole1->isChecked(), wholeOpened);
    QCOMPARE(c.whole2->isChecked(), wholeOpened);
    QCOMPARE(c.autoV->isChecked(), autoV);
    QStringList pending;
    // Taken by value because chop changes the text. It removes the one-digit image number, turning
    // "...|Passed|1" into "...|Passed|0", so image numbers here must have a single digit.
    for (QString text : rows) {
        text.chop(1);
        pending << text + "0";
    }
    QCOMPARE(RowTexts(w), pending);
    // RowTexts reads the core's list; this shows that the table followed it.
    QCOMPARE(w.Find<QAbstractItemView>("lvResults")->model()->rowCount(), int(rows.size()));
    CheckCurrentFile(w, path);
    QVERIFY(w.script.Of("error").empty());
    const std::vector<DialogCall> opened = w.script.Of("open");
    // One dialog only: opening over an unsaved row raised no second question through the open
    // dialog, and the filter offers saved searches first.
    QCOMPARE(opened.size(), size_t(1));
    QCOMPARE(opened[0].caption, QString("Vestrel"));
    QCOMPARE(opened[0].text, QString("Vestrel Files (*.vsrk);;All Files (*)"));
}

// Fixes the exact layout of a saved search: line order, the spelling of the flags and a CR LF
// after each line, the last included. Files already saved depend on it.
void DocumentsTest::savedFileBytes() {
    Fixture f;
    WindowUnderTest& w = f.w;
    Controls(w).Set({"red fox", "", true, false, false, false});
    const std::string empty = f.folder.File("empty.vsrk");
    SaveAs(w, empty);
    // The sixth line is the index of the last row, not the number of rows: -1 for an empty list
    // and 0 for the single row further down. The empty phrase still takes up its own line.
    QCOMPARE(ReadFileBytes(empty),
             std::string("red fox\r\n\r\nSingleTrue\r\nWholeFalse\r\nAutoVFalse\r\n-1\r\n"));

    Click(w, "btnNew");
    // Multiple-file mode with only whole2 ticked gives WholeTrue, just as whole1 does in single
    // mode.
    Controls(w).Set({"", "/l.txt", false, false, true, true});
    AddRows(w, {"Alpha|p|http://a.example/|Passed|1"});
    // No suffix on purpose: the window writes to the name the dialog returned and adds nothing.
    // The suffix "vsrk" is handed to the dialog, as checked below.
    const std::string one = f.folder.File("one");
    SaveAs(w, one);
    QCOMPARE(ReadFileBytes(one), std::string("\r\n/l.txt\r\nSingleFalse\r\nWholeTrue\r\nAutoVTrue"
                                             "\r\n0\r\nAlpha@p@http://a.example/@Passed\r\n"));
    const std::vector<DialogCall> asked = w.script.Of("save");
    // Both saves asked, because New dropped the first file as the current one.
    QCOMPARE(asked.size(), size_t(2));
    QCOMPARE(asked[0].caption, QString("Vestrel"));
    QCOMPARE(asked[0].text, QString("Vestrel (*.vsrk)"));
    QCOMPARE(asked[0].detail, QString("vsrk"));
}

// The rows' details are kept beside the saved search, which keeps its four fields a row; they
// come back with Open, and a saved search without them opens with rows without.
void DocumentsTest::detailsSurviveSaveAndOpen() {
    Fixture f;
    WindowUnderTest& w = f.w;
    Controls(w).Set({"red fox", "", true, false, false, false});
    AddRows(w, {"Alpha|red fox|http://a.example/|Pending|0",
                "Beta|red fox|http://b.example/|Passed|1"});
    // A reference to the core's own list. New and Open change the contents of this list, so it
    // still shows the current rows after each of them.
    ResultList& rows = w.window->Core().Rows();
    const ResultDetails details{3, 2, "A title", "A snippet", {{"Alpha", 3}, {"Beta", 1}}};
    // Details are set by the row's id, while DetailsAt takes the row's position. Only the first
    // row gets any, so details that return on the wrong row are noticed.
    QVERIFY(rows.SetDetails(rows.IdAt(0), details));
    const std::string path = f.folder.File("found.vsrk");
    SaveAs(w, path);
    // The same lines as for rows without details, so anything that reads only the saved search is
    // not affected by them.
    QCOMPARE(ReadFileBytes(path),
             std::string("red fox\r\n\r\nSingleTrue\r\nWholeFalse\r\nAutoVFalse\r\n1\r\n"
                         "Alpha@red fox@http://a.example/@Pending\r\n"
                         "Beta@red fox@http://b.example/@Passed\r\n"));
    QVERIFY(std::filesystem::exists(path + ".details"));

    Click(w, "btnNew");
    QCOMPARE(rows.Count(), size_t(0));
    OpenFile(w, path);
    QCOMPARE(rows.Count(), size_t(2));
    QCOMPARE(rows.DetailsAt(0), std::optional<ResultDetails>(details));
    // The second row never had details and must come back with none, not with an empty set of
    // them.
    QCOMPARE(rows.DetailsAt(1), std::optional<ResultDetails>());

    // Without the companion file the search must open in full, with both rows and no details at
    // all.
    std::filesystem::remove(path + ".details");
    Click(w, "btnNew");
    OpenFile(w, path);
    QCOMPARE(rows.Count(), size_t(2));
    QCOMPARE(rows.Details().size(), size_t(0));
}

// Each row is a file written by hand and the state the window should have after opening it. The
// whole and autoV columns count only when the file is long enough to hold those lines; opening()
// expects the earlier ticks otherwise.
void DocumentsTest::opening_data() {
    QTest::addColumn<QStringList>("lines"); // written with CR LF after each
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("autoV");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("error"); // %P: the file's path

    const QStringList header = {"k", "p.txt", "SingleTrue", "WholeTrue", "AutoVTrue", "1"};
    const QString a = "A@a@http://a.example/@Pending";
    const QString b = "B@b@http://b.example/@Passed";
    // B keeps the status Passed, but its image number is 0, since images are not stored.
    const QStringList ab = {"A|a|http://a.example/|Pending|0", "B|b|http://b.example/|Passed|0"};

    QTest::newRow("blank row lines skipped") << header + QStringList{"", a, "", "", b, ""} << "k"
                                             << "p.txt" << true << true << true << ab << "";
    // The count line says 7 for two rows and both still open without an error: the row lines
    // decide how many rows there are.
    QTest::newRow("wrong row count")
        << QStringList{"k", "p.txt", "SingleTrue", "WholeTrue", "AutoVTrue", "7", a, b} << "k"
        << "p.txt" << true << true << true << ab << "";
    QTest::newRow("row count not a number")
        << QStringList{"k", "p.txt", "SingleTrue", "WholeTrue", "AutoVTrue", "many", a, b} << "k"
        << "p.txt" << true << true << true << ab << "";
    // The flags are compared exactly. "singletrue" is not SingleTrue and so opens the other mode;
    // "wholetrue" and "AutoVtrue" read as false in the same way.
    QTest::newRow("singletrue opens multiple-file mode")
        << QStringList{"k", "p.txt", "singletrue", "wholetrue", "AutoVtrue", "-1"} << "k"
        << "p.txt" << false << false << false << QStringList{} << "";
    // A trailing space after SingleTrue is enough to miss the match. WholeTrue on the next line
    // still counts, as each flag is read on its own.
    QTest::newRow("anything else opens multiple-file mode")
        << QStringList{"k", "p.txt", "SingleTrue ", "WholeTrue", "AutoVFalse", "-1"} << "k"
        << "p.txt" << false << true << false << QStringList{} << "";
    // Five lines are enough: a missing count line is no error, unlike a missing flag line.
    QTest::newRow("no row count line")
        << QStringList{"k", "p.txt", "SingleFalse", "WholeFalse", "AutoVTrue"} << "k"
        << "p.txt" << false << false << true << QStringList{} << "";
    // Short files: what was read is applied, the rest is New's.
    QTest::newRow("empty file") << QStringList{} << ""
                                << "" << true << false << false << QStringList{}
                                << "The saved search %P ends before its line 1.";
    QTest::newRow("one line") << QStringList{"k"} << "k"
                              << "" << true << false << false << QStringList{}
                              << "The saved search %P ends before its line 2.";
    QTest::newRow("three lines") << QStringList{"k", "p.txt", "SingleFalse"} << "k"
                                 << "p.txt" << false << false << false << QStringList{}
                                 << "The saved search %P ends before its line 4.";
    QTest::newRow("four lines") << QStringList{"k", "p.txt", "SingleTrue", "WholeTrue"} << "k"
                                << "p.txt" << true << true << false << QStringList{}
                                << "The saved search %P ends before its line 5.";
    // A short row line: the rows before it stay, no half-built row for it.
    QTest::newRow("short row line")
        << header + QStringList{a, "C@c@http://c.example/", b} << "k"
        << "p.txt" << true << true << true << QStringList{ab[0]}
        << "Line 8 of the saved search %P holds fewer than four fields.";
    QTest::newRow("row line of one field")
        << header + QStringList{"only"} << "k"
        << "p.txt" << true << true << true << QStringList{}
        << "Line 7 of the saved search %P holds fewer than four fields.";
}

void DocumentsTest::opening() {
    QFETCH(QStringList, lines);
    QFETCH(QString, keywords);
    QFETCH(QString, phrase);
    QFETCH(bool, single);
    QFETCH(bool, whole);
    QFETCH(bool, autoV);
    QFETCH(QStringList, rows);
    QFETCH(QString, error);

    Fixture f;
    WindowUnderTest& w = f.w;
    std::vector<std::string> fileLines;
    for (const QString& line : lines) {
        fileLines.push_back(line.toStdString());
    }
    const std::string path = f.folder.WriteFile("hand made.vsrk", fileLines);

    // A search in the other mode, with every box ticked and a row: opening replaces it all.
    const Controls c(w);
    // Differs from every file above in its texts and row, and has all boxes ticked, so a tick that
    // opening should clear and one it should keep can be told apart.
    c.Set({"old", "/old.txt", false, true, true, true});
    AddRows(w, {"Z|z|http://z.example/|Pending|0"});
    OpenFile(w, path);

    QCOMPARE(c.keywords->text(), keywords);
    QCOMPARE(c.phrase->text(), phrase);
    QVERIFY(c.InMode(single));
    // Whole and auto verify keep their state through New, so a file too short to hold them
    // leaves them as they were.
    const bool wholeKept = lines.size() < 4;
    // Three lines or fewer do not reach the whole flag, so both boxes keep the ticks set above,
    // whatever the table says. With four lines the flag is applied, and only auto verify on the
    // next line keeps its tick.
    QCOMPARE(c.whole1->isChecked(), wholeKept ? true : whole);
    QCOMPARE(c.whole2->isChecked(), wholeKept ? true : whole);
    QCOMPARE(c.autoV->isChecked(), lines.size() < 5 ? true : autoV);
    // For a file with a bad row line, these are the rows before that line, not an empty list.
    QCOMPARE(RowTexts(w), rows);
    QCOMPARE(w.Find<QAbstractItemView>("lvResults")->model()->rowCount(), int(rows.size()));
    // Only a file read whole becomes the current one.
    CheckCurrentFile(w, error.isEmpty() ? path : "");

    const std::vector<DialogCall> errors = w.script.Of("error");
    if (error.isEmpty()) {
        QVERIFY(errors.empty());
    } else {
        // A failed open gives one message, not one for each line that could not be read.
        QCOMPARE(errors.size(), size_t(1));
        QCOMPARE(errors[0].caption, QString("Vestrel")); // the search was cleared, no file named
        QCOMPARE(errors[0].text, QString(error).replace("%P", Local(path)));
    }
}

// A name that cannot be opened as a file must leave everything alone, unlike a file that opens but
// is broken, which clears the search and the current file.
void DocumentsTest::missingFileDoesNothing() {
    Fixture f;
    WindowUnderTest& w = f.w;
    const Controls c(w);
    c.Set({"kept", "/kept.txt", false, true, false, true});
    AddRows(w, {"A|a|http://a.example/|Passed|1"});
    const std::string saved = f.folder.File("saved.vsrk");
    SaveAs(w, saved);
    // A folder with a saved search's suffix: the name exists, so testing for existence alone would
    // not be enough to refuse it.
    std::filesystem::create_directories(f.folder.File("folder.vsrk"));

    for (const std::string& path : {f.folder.File("gone.vsrk"), f.folder.File("folder.vsrk")}) {
        OpenFile(w, path);
        QCOMPARE(c.keywords->text(), QString("kept"));
        QCOMPARE(c.phrase->text(), QString("/kept.txt"));
        QVERIFY(c.InMode(false));
        QVERIFY(c.whole1->isChecked());
        QVERIFY(c.autoV->isChecked());
        // The image number is still 1. Had the window opened saved.vsrk again the number would be
        // 0, so this shows that the rows were never replaced.
        QCOMPARE(RowTexts(w), QStringList{"A|a|http://a.example/|Passed|1"});
        CheckCurrentFile(w, saved);
    }
    // Both dialogs were shown and answered; it was the names that led to nothing.
    QCOMPARE(w.script.Of("open").size(), size_t(2));
    QVERIFY(w.script.Of("error").empty());

    // Cancelling the open dialog does nothing either.
    w.script.answers.clear();
    Click(w, "btnOpen");
    QCOMPARE(RowTexts(w).size(), qsizetype(1));
    CheckCurrentFile(w, saved);

    // Named on the command line: the window starts as designed.
    WindowUnderTest fresh(f.folder);
    // A missing file on the command line gives an empty window with no message, where a dialog
    // would hold up the start.
    fresh.Start({Local(f.folder.File("gone.vsrk"))});
    CheckCurrentFile(fresh, "");
    QVERIFY(fresh.window->Core().Rows().Empty());
    QVERIFY(fresh.script.calls.empty());
}

// The save dialog count tells the story: 1 for the cancelled save, 2 after the first name, still 2
// after two more saves, 3 after New and still 3 after Open.
void DocumentsTest::saveAsksOnlyWithoutACurrentFile() {
    Fixture f;
    WindowUnderTest& w = f.w;
    const std::vector<std::string> before = FolderEntries(f.folder.File(""));

    // Cancelled: nothing written, nothing changed.
    w.script.answers.clear();
    Click(w, "btnSave");
    QCOMPARE(w.script.Of("save").size(), size_t(1));
    // The folder already holds the engine list, so the check is against the earlier listing and
    // not against an empty folder.
    QCOMPARE(FolderEntries(f.folder.File("")), before);
    CheckCurrentFile(w, "");

    const std::string first = f.folder.File("first.vsrk");
    SaveAs(w, first);
    CheckCurrentFile(w, first);
    // An empty list gives the six header lines alone. Each row adds one, so the counts that follow
    // are 7 and 8.
    QCOMPARE(ReadLines(first).size(), size_t(6));

    // Save and Save again: the same file, no question.
    AddRows(w, {"A|a|http://a.example/|Pending|0"});
    Click(w, "btnSave");
    QCOMPARE(ReadLines(first).size(), size_t(7));
    AddRows(w, {"B|b|http://b.example/|Pending|0"});
    Click(w, "btnSave");
    QCOMPARE(ReadLines(first).size(), size_t(8));
    QCOMPARE(w.script.Of("save").size(), size_t(2));
    CheckCurrentFile(w, first);

    // After New the question comes again; the earlier file stays as it was.
    Click(w, "btnNew");
    CheckCurrentFile(w, "");
    const std::string second = f.folder.File("second.vsrk");
    SaveAs(w, second);
    QCOMPARE(w.script.Of("save").size(), size_t(3));
    CheckCurrentFile(w, second);
    QCOMPARE(ReadLines(second).size(), size_t(6));
    QCOMPARE(ReadLines(first).size(), size_t(8));

    // After Open, Save writes to the opened file without asking.
    OpenFile(w, first);
    // One of the two rows goes, so the file must shrink from 8 lines to 7. That shows the file is
    // rewritten as a whole and not added to.
    w.window->Core().Rows().Remove(0);
    Click(w, "btnSave");
    QCOMPARE(w.script.Of("save").size(), size_t(3));
    QCOMPARE(ReadLines(first).size(), size_t(7));
    QVERIFY(w.script.Of("error").empty());
}

// Three ways to fail: two lines of plain text, so the file ends before its third line; no lines at
// all; and a full header followed by a row line with three fields where four are needed.
void DocumentsTest::failedOpenLeavesNoCurrentFile_data() {
    QTest::addColumn<QByteArray>("bytes"); // the file that fails to open
    QTest::newRow("not a saved search") << QByteArray("Dear diary,\r\nnothing happened.\r\n");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("bad row line") << QByteArray(
        "k\r\n\r\nSingleTrue\r\nWholeFalse\r\nAutoVFalse\r\n0\r\nA@a@http://a/\r\n");
}

// A file that fails to open is never current: the next Save asks for a name, and the file is
// left as it was even when the answer is its own name's neighbour or the dialog is cancelled.
void DocumentsTest::failedOpenLeavesNoCurrentFile() {
    QFETCH(QByteArray, bytes);
    Fixture f;
    WindowUnderTest& w = f.w;
    const std::string good = f.folder.File("good.vsrk");
    // A current file is set first, so the test shows that the failed open drops it. If it stayed
    // current, the next Save would write the half-read search over good.vsrk.
    SaveAs(w, good);
    CheckCurrentFile(w, good);
    const std::string other = f.folder.File("notes.txt");
    // Built from pointer and length, so it holds exactly the bytes of the test data.
    const std::string original(bytes.constData(), size_t(bytes.size()));
    WriteFile(other, original);

    OpenFile(w, other);
    QCOMPARE(w.script.Of("error").size(), size_t(1));
    QCOMPARE(w.script.Of("error")[0].caption, QString("Vestrel"));
    CheckCurrentFile(w, "");

    // Save asks; cancelled, nothing is written anywhere.
    const std::vector<std::string> before = FolderEntries(f.folder.File(""));
    w.script.answers.clear();
    Click(w, "btnSave");
    // The total is 2: one question for good.vsrk and this one. Had Save written without asking,
    // the count would still be 1.
    QCOMPARE(w.script.Of("save").size(), size_t(2));
    QCOMPARE(ReadFileBytes(other), original);
    QCOMPARE(FolderEntries(f.folder.File("")), before);
    CheckCurrentFile(w, "");

    // Answered with a new name, the search goes there and that file is current.
    const std::string fresh = f.folder.File("fresh.vsrk");
    SaveAs(w, fresh);
    QCOMPARE(w.script.Of("save").size(), size_t(3));
    CheckCurrentFile(w, fresh);
    QCOMPARE(ReadFileBytes(other), original);
    // Still the six lines of the first save: neither the failed open nor the save under a new name
    // went back to this file.
    QCOMPARE(ReadLines(good).size(), size_t(6));
}

void DocumentsTest::failedSaveKeepsTheCurrentFile() {
    Fixture f;
    WindowUnderTest& w = f.w;
    const std::string path = f.folder.File("gone.vsrk");
    SaveAs(w, path);
    CheckCurrentFile(w, path);

    // The current file's name now belongs to a folder: the write cannot replace it.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    // Makes the folder non-empty, so it cannot be removed like an empty one, and gives the test
    // something to find untouched afterwards.
    WriteLines(path + "/inside.txt", {"untouched"});
    const std::vector<std::string> before = FolderEntries(f.folder.File(""));
    AddRows(w, {"A|a|http://a.example/|Pending|0"});
    Click(w, "btnSave");

    const std::vector<DialogCall> errors = w.script.Of("error");
    QCOMPARE(errors.size(), size_t(1));
    // The caption names the current file because there is one; the failed opens above show
    // "Vestrel" instead, as no file is current by then.
    QCOMPARE(errors[0].caption, QString("gone.vsrk"));
    QCOMPARE(errors[0].text, "Cannot create file " + Local(path) + ".");
    // The file stays current after a failed save, so the user can save again once the name is
    // free.
    CheckCurrentFile(w, path);
    QCOMPARE(ReadLines(path + "/inside.txt"), std::vector<std::string>{"untouched"});
    QCOMPARE(FolderEntries(f.folder.File("")), before); // no temporary file left behind

    // With no current file, a failed first save leaves the window on no file.
    Click(w, "btnNew");
    SaveAs(w, path);
    QCOMPARE(w.script.Of("error").size(), size_t(2));
    // The failed name must not become current: the next Save has to ask again.
    CheckCurrentFile(w, "");
}

// Texts in an 8-bit code page and keywords longer than a line edit holds by default: opened,
// shown, saved again and exported, every byte stays as it was.
void DocumentsTest::eightBitSearchRoundTrip() {
    Fixture f;
    WindowUnderTest& w = f.w;
    const Controls c(w);
    // Mixes a lone byte E9, two valid letters of two bytes each and the three bytes of U+EF80. The
    // 40000 letters pass the 32767 characters that a QLineEdit holds by default, and so do the
    // 33000 in the phrase.
    const std::string keywords =
        "Caf\xe9 & r\xc3\xa9sum\xc3\xa9 \xee\xbe\x80 " + std::string(40000, 'k');
    const std::string phrase = "/data/phr\xe4ses " + std::string(33000, 'p') + ".txt";
    const std::vector<std::string> lines = {
        keywords,
        phrase,
        "SingleFalse",
        "WholeTrue",
        "AutoVFalse",
        "1",
        "Caf\xe9@r\xe9sum\xe9@http://a.example/caf\xe9@Passed",
        "\xff\xfe@\xc0\xaf@http://b.example/\xed\xa0\x80@Pending"};
    const std::string path = f.folder.WriteFile("caf\xe9.vsrk", lines);
    const std::string original = ReadFileBytes(path);

    OpenFile(w, path);
    QVERIFY(w.script.Of("error").empty());
    CheckCurrentFile(w, path);
    // The byte E9 in the file name appears as U+EFE9, the same mapping as for texts inside the
    // file.
    QCOMPARE(w.window->windowTitle(), QString("caf") + QChar(0xEFE9) + ".vsrk : Vestrel");
    // One character per byte, but for the two letters of two bytes each: nothing was cut.
    QCOMPARE(c.keywords->text().size(), qsizetype(keywords.size() - 2));
    QCOMPARE(ToBytes(c.keywords->text()), keywords);
    QCOMPARE(ToBytes(c.phrase->text()), phrase);

    // Save writes to the opened file without asking, byte for byte what it read.
    Click(w, "btnSave");
    QCOMPARE(w.script.Of("save").size(), size_t(0));
    // Covers the header, both rows and the line ends, so no step from reading to writing changed a
    // byte.
    QCOMPARE(ReadFileBytes(path), original);

    // The export's title and heading carry the keywords' bytes as the UTF-8 page writes them:
    // each byte that is not UTF-8 as its character of the lossless mapping.
    const std::string page = f.folder.File("p\xe4ge.html");
    w.script.answers = {ToQString(page)};
    Click(w, "btnExport");
    const std::string exported = ReadFileBytes(page);
    // The "&" is escaped first and the bytes are mapped second. It is the only character in these
    // keywords that HTML needs escaped, so one replacement is enough.
    const std::string escaped = ToLosslessUtf8(Replaced(keywords, "&", "&amp;"));
    QVERIFY(exported.find("<TITLE>" + escaped + " : Vestrel</TITLE>") != std::string::npos);
    QVERIFY(exported.find("Vestrel Search for \"" + escaped + "\"") != std::string::npos);
    QVERIFY(exported.find("http://a.example/caf\xee\xbf\xa9") != std::string::npos);
    QVERIFY(w.script.Of("error").empty());
}

void DocumentsTest::newClearsTheSearch_data() {
    QTest::addColumn<bool>("startSingle");
    QTest::newRow("from single mode") << true;
    QTest::newRow("from multiple-file mode") << false;
}

void DocumentsTest::newClearsTheSearch() {
    QFETCH(bool, startSingle);
    Fixture f;
    WindowUnderTest& w = f.w;
    const Controls c(w);
    // whole1 and autoV are ticked and whole2 is not, so the checks after New can tell boxes that
    // were kept from boxes that were all set or all cleared.
    c.Set({"red fox", "/phrases.txt", startSingle, true, false, true});
    AddRows(w, {"A|a|http://a.example/|Passed|1", "B|b|http://b.example/|Pending|0"});
    const std::string path = f.folder.File("s.vsrk");
    SaveAs(w, path);
    CheckCurrentFile(w, path);
    w.window->SetStatusText("Completed Search");

    Click(w, "btnNew");
    CheckCurrentFile(w, "");
    QVERIFY(c.keywords->text().isEmpty());
    QVERIFY(c.phrase->text().isEmpty());
    // Single mode is the result from either start, which is why both starts are tested.
    QVERIFY(c.InMode(true));
    // New clears texts, rows and mode but leaves the whole and auto verify boxes as the user set
    // them.
    QVERIFY(c.whole1->isChecked());
    QVERIFY(!c.whole2->isChecked());
    QVERIFY(c.autoV->isChecked());
    QVERIFY(w.window->Core().Rows().Empty());
    QCOMPARE(w.Find<QAbstractItemView>("lvResults")->model()->rowCount(), 0);
    QCOMPARE(ReadLines(path).size(), size_t(8)); // the file itself is left alone
    QVERIFY(w.script.Of("error").empty());
}

void DocumentsTest::commandLineOpenThenSettingsRestore_data() {
    QTest::addColumn<bool>("storeHoldsStates");
    QTest::newRow("stored states replace the file's") << true;
    QTest::newRow("empty store keeps the file's") << false;
}

void DocumentsTest::commandLineOpenThenSettingsRestore() {
    QFETCH(bool, storeHoldsStates);
    // No Fixture here: the saved search and the stored settings must exist before the window is
    // built and started.
    const ProgramFolder folder;
    folder.WriteEngines(kEngines);
    const std::string path = folder.WriteFile(
        "start.vsrk", {"red fox", "/p.txt", "SingleTrue", "WholeTrue", "AutoVFalse", "0",
                       "Alpha@red fox@http://a.example/@Passed"});
    if (storeHoldsStates) {
        QSettings store("Brannock", "Vestrel");
        store.beginGroup("Vestrel");
        // Box states are stored as the texts "True" and "False". Each value is the opposite of
        // what the file holds, so it is clear below which of the two won.
        store.setValue("chkSingle_Checked", "False");
        store.setValue("chkMulti_Checked", "True");
        store.setValue("chkWhole1_Checked", "False");
        store.setValue("chkWhole2_Checked", "False");
        store.setValue("chkAutoV_Checked", "True");
        // Writes the values out before the window reads the store.
        store.sync();
    }

    // As the program starts: start-up with the argument, then the window is shown.
    WindowUnderTest w(folder);
    w.Start({Local(path)});
    const Controls c(w);
    // Checked before the window is shown: the file's states are applied by Start, whatever the
    // store holds.
    QVERIFY(c.InMode(true));
    QVERIFY(c.whole1->isChecked() && c.whole2->isChecked());
    QVERIFY(!c.autoV->isChecked());
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));

    // Showing the window restores the stored states over the file's. With an empty store the
    // file's states stay, so an absent entry must not count as unticked.
    QVERIFY(c.InMode(!storeHoldsStates));
    QCOMPARE(c.whole1->isChecked(), !storeHoldsStates);
    QCOMPARE(c.whole2->isChecked(), !storeHoldsStates);
    QCOMPARE(c.autoV->isChecked(), storeHoldsStates);
    // The texts and rows are not in the store, so in both cases they still come from the file.
    QCOMPARE(c.keywords->text(), QString("red fox"));
    QCOMPARE(c.phrase->text(), QString("/p.txt"));
    QCOMPARE(RowTexts(w), QStringList{"Alpha|red fox|http://a.example/|Passed|0"});
    CheckCurrentFile(w, path);
    QVERIFY(w.script.calls.empty());
}

// Checks the HTML page byte for byte, first with no rows and then with one row whose every text
// needs escaping.
void DocumentsTest::exportThroughTheWindow() {
    Fixture f;
    WindowUnderTest& w = f.w;
    auto* bar = w.Find<QProgressBar>("pbar");
    Controls(w).Set({"red cars", "", true, false, false, false});
    const std::string empty = f.folder.File("empty.html");
    w.script.answers = {Local(empty)};
    w.window->SetStatusText("before");
    Click(w, "btnExport");
    QCOMPARE(ReadFileBytes(empty),
             Replaced(Replaced(kExportHead, "%K", "red cars"), "%N", "0") + kExportFoot);
    // A finished export clears the status text, the earlier "before" included, and sets the bar
    // back to 0.
    QCOMPARE(w.window->StatusText(), QString());
    QCOMPARE(bar->value(), 0);

    // One row, every inserted text escaped; the file of that name is replaced without asking.
    Controls(w).Set({"\"A&B\" <c>", "", false, false, false, false}); // keywords field disabled
    AddRows(w, {"E<1>|ph & \"q\"|http://a.example/?x=1&y=<2>|Failed|2"});
    const std::string one = f.folder.File("one.html");
    // An existing file of that name. The comparison below covers the whole file, so nothing of the
    // older page may be left in it.
    WriteLines(one, {"an older page"});
    w.script.answers = {Local(one)};
    // Leaves the bar as an earlier operation might, at 5 of 9, to show that the export resets it.
    bar->setRange(0, 9);
    bar->setValue(5);
    Click(w, "btnExport");
    const std::string keywords = "&quot;A&amp;B&quot; &lt;c&gt;";
    // Items are numbered from 1, and the URL is escaped both in the link and in its text. The
    // row's status, Failed, is not part of the page.
    QCOMPARE(ReadFileBytes(one),
             Replaced(Replaced(kExportHead, "%K", keywords), "%N", "1") +
                 "<TR>\r\n"
                 "       <TD>1</TD>\r\n"
                 "       <TD>E&lt;1&gt;</TD>\r\n"
                 "       <TD>ph &amp; &quot;q&quot;</TD>\r\n"
                 "       <TD><A HREF=\"http://a.example/?x=1&amp;y=&lt;2&gt;\" "
                 "target=\"_blank\">http://a.example/?x=1&amp;y=&lt;2&gt;</A></TD>\r\n"
                 "</TR>\r\n" +
                 kExportFoot);
    QCOMPARE(w.window->StatusText(), QString());
    QCOMPARE(bar->value(), 0);

    const std::vector<DialogCall> asked = w.script.Of("save");
    // The second export asked again: an export does not remember its name, as Save does.
    QCOMPARE(asked.size(), size_t(2));
    QCOMPARE(asked[0].caption, QString("Vestrel"));
    QCOMPARE(asked[0].text, kExportFilters);
    QCOMPARE(asked[0].detail, QString("html"));
    QVERIFY(w.script.Of("error").empty());
    // The export changes nothing of the search.
    CheckCurrentFile(w, "");
    QCOMPARE(RowTexts(w).size(), qsizetype(1));
}

void DocumentsTest::exportCancelledOrFailed() {
    Fixture f;
    WindowUnderTest& w = f.w;
    auto* bar = w.Find<QProgressBar>("pbar");
    AddRows(w, {"A|a|http://a.example/|Pending|0", "B|b|http://b.example/|Pending|0"});
    const std::vector<std::string> before = FolderEntries(f.folder.File(""));

    // Through the run port, as a long operation leaves them.
    w.window->SetStatusText("before");
    // A range and position that the export of two rows would change, so a cancelled export that
    // had already started would show.
    w.window->SetProgressMax(9);
    w.window->SetProgressPosition(5);
    w.script.answers.clear();
    Click(w, "btnExport");
    QCOMPARE(FolderEntries(f.folder.File("")), before);
    // Cancelling comes before any change to status, bar or folder.
    QCOMPARE(w.window->StatusText(), QString("before"));
    QCOMPARE(bar->maximum(), 9);
    QCOMPARE(bar->value(), 5);

    // A folder where the page should go: the error box, the status text stands.
    const std::string target = f.folder.File("taken.html");
    std::filesystem::create_directories(target + "/sub");
    w.script.answers = {Local(target)};
    Click(w, "btnExport");
    const std::vector<DialogCall> errors = w.script.Of("error");
    QCOMPARE(errors.size(), size_t(1));
    QCOMPARE(errors[0].text, "Cannot create file " + Local(target) + ".");
    // The status is set before the file is written and cleared only on success, so after an error
    // it still says what was being done.
    QCOMPARE(w.window->StatusText(), QString("Exporting Results to a HTML file..."));
    // The bar stands at the index of the last row when writing fails: 1 for these two rows, and 2
    // for the three rows in exportFailureShowsTheFormatsStatus.
    QCOMPARE(bar->value(), 1);
    QVERIFY(std::filesystem::is_directory(target + "/sub"));
}

void DocumentsTest::commandsRefusedWhileALongOperationRuns() {
    Fixture f;
    WindowUnderTest& w = f.w;
    const Controls c(w);
    c.Set({"kept", "", true, false, false, false});
    AddRows(w, {"A|a|http://a.example/|Pending|0"});
    const std::string other = f.folder.WriteFile(
        "other.vsrk", {"other", "", "SingleTrue", "WholeFalse", "AutoVFalse", "-1"});

    // The buttons are pressed from inside the long command, while the window counts as busy. The
    // return value tells that the command did run; without it, checks that never ran would pass.
    const bool ran = w.window->RunLongCommand([&] {
        // Delete too: an export reads the rows in place.
        w.Find<QTableView>("lvResults")->selectRow(0);
        for (const char* name : {"btnNew", "btnOpen", "btnSave", "btnExport", "btnDel"}) {
            // Reset for each button, so the busy message must come from this click and not from
            // the one before.
            w.window->SetStatusText("running");
            // An answer is ready on purpose: a command that was not refused would get through its
            // dialog, change the search or write the file, and be found by the checks below.
            w.script.answers = {Local(other)};
            Click(w, name);
            QCOMPARE(w.window->StatusText(), QString("Busy - press Stop first"));
        }
    });
    QVERIFY(ran);
    QVERIFY(w.script.calls.empty()); // no dialog was shown
    QCOMPARE(c.keywords->text(), QString("kept"));
    QCOMPARE(RowTexts(w).size(), qsizetype(1));
    CheckCurrentFile(w, "");

    // Afterwards they run again.
    w.script.answers = {Local(other)};
    // Shows that the busy state ends with the command and is not left set.
    Click(w, "btnOpen");
    QCOMPARE(c.keywords->text(), QString("other"));
    CheckCurrentFile(w, other);
}

// Uses the real dialog class and not the script, so the options that the scripted tests take for
// granted are checked on a live QFileDialog.
void DocumentsTest::realSaveDialogReplacesWithoutAsking() {
    const ProgramFolder folder;
    QWidget owner;
    QtDialogs dialogs(&owner);
    bool checked = false;
    // Set up before SaveFileName is called, because that call blocks until the dialog closes. The
    // checks run from inside it, and reject() is what lets it return.
    const auto answered = AnswerNextModal<QFileDialog>(&owner, [&](QFileDialog& dialog) {
        checked = true;
        QVERIFY(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog.windowTitle(), QString("Vestrel"));
        QCOMPARE(dialog.defaultSuffix(), QString("vsrk"));
        QCOMPARE(dialog.nameFilters(), QStringList{"Vestrel (*.vsrk)"});
        QVERIFY(dialog.isSizeGripEnabled());
        dialog.reject();
    });
    // The filter is given in two parts divided by "|"; the dialog must show the first part alone,
    // as checked above.
    const std::optional<SaveChoice> chosen =
        dialogs.SaveFileName("Vestrel", QtFileFilter("Vestrel (*.vsrk)|*.vsrk"), "vsrk");
    QVERIFY(*answered);
    // Proves that the checks inside the dialog were reached.
    QVERIFY(checked);
    // A cancelled dialog gives no choice at all, not a choice with an empty path.
    QVERIFY(!chosen);
}

// The rules behind the rows: a suffix that belongs to a format decides the format, whatever the
// filter; a name without a suffix takes the filter's; any other suffix keeps the name and takes
// the filter's format.
void DocumentsTest::exportEachFormat_data() {
    QTest::addColumn<QString>("filter"); // the entry chosen in the dialog; empty: left alone
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("suffix"); // the format expected

    QTest::newRow("HTML left alone") << ""
                                     << "page.html"
                                     << "page.html"
                                     << "html";
    QTest::newRow("CSV") << "CSV Files (*.csv)"
                         << "rows.csv"
                         << "rows.csv"
                         << "csv";
    QTest::newRow("JSON") << "JSON Files (*.json)"
                          << "rows.json"
                          << "rows.json"
                          << "json";
    QTest::newRow("TSV") << "TSV Files (*.tsv)"
                         << "rows.tsv"
                         << "rows.tsv"
                         << "tsv";
    QTest::newRow("no suffix takes the filter's") << "CSV Files (*.csv)"
                                                  << "rows"
                                                  << "rows.csv"
                                                  << "csv";
    // The dot in the folder "d.x" must not be taken for a suffix. If it were, the file would be
    // written as "rows" with nothing added.
    QTest::newRow("no suffix, folder with a dot") << "TSV Files (*.tsv)"
                                                  << "d.x/rows"
                                                  << "d.x/rows.tsv"
                                                  << "tsv";
    QTest::newRow("suffix of a format under the first filter") << ""
                                                               << "rows.csv"
                                                               << "rows.csv"
                                                               << "csv";
    // The suffix is matched without regard to case, so "rows.JSON" is JSON despite the CSV filter,
    // and the name keeps its capitals.
    QTest::newRow("suffix of another format than the filter's") << "CSV Files (*.csv)"
                                                                << "rows.JSON"
                                                                << "rows.JSON"
                                                                << "json";
    QTest::newRow("suffix of no format keeps the name") << "JSON Files (*.json)"
                                                        << "rows.txt"
                                                        << "rows.txt"
                                                        << "json";
}

// The window's Export writes exactly what the core's writer gives for the same rows, which is
// what any other front end that calls the writer writes too.
void DocumentsTest::exportEachFormat() {
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, suffix);
    Fixture f;
    WindowUnderTest& w = f.w;
    auto* bar = w.Find<QProgressBar>("pbar");
    // Made before the folder is listed, so it appears in both listings.
    std::filesystem::create_directories(f.folder.File("d.x"));
    const std::string keywords = "k\xe9ys & \"q\"";
    w.Find<QLineEdit>("txtKeywords")->setText(Local(keywords));
    const std::vector<ResultRow> rows = TrickyRows();
    AppendRows(w, rows);
    const std::vector<std::string> before = FolderEntries(f.folder.File(""));
    // With no filter set, the dialog's entry stays as it was offered, which stands for a user who
    // never touched the list.
    if (!filter.isEmpty()) {
        w.script.filters = {filter};
    }
    w.script.answers = {Local(f.folder.File(typed.toStdString()))};
    w.window->SetStatusText("before");
    Click(w, "btnExport");

    QVERIFY(w.script.Of("error").empty());
    const std::vector<DialogCall> asked = w.script.Of("save");
    QCOMPARE(asked.size(), size_t(1));
    QCOMPARE(asked[0].text, kExportFilters);
    QCOMPARE(asked[0].detail, QString("html"));
    const ExportFormat* format = FormatForSuffix(suffix.toStdString());
    QVERIFY(format != nullptr);
    const std::string path = f.folder.File(written.toStdString());
    QVERIFY2(std::filesystem::is_regular_file(path), path.c_str());
    // The keywords went into the window as text and must come out as the same bytes, E9 included,
    // for the two files to match.
    QCOMPARE(ReadFileBytes(path), ExportFileBytes(*format, keywords, rows));
    QCOMPARE(w.window->StatusText(), QString());
    QCOMPARE(bar->value(), 0);
    // Only the one file was written: nothing at the typed name when the name changed.
    std::vector<std::string> after = FolderEntries(f.folder.File(""));
    std::vector<std::string> expected = before;
    // A file written into "d.x" does not show in a listing of one level, so the expected list then
    // stays unchanged.
    if (!written.contains('/')) {
        expected.push_back(written.toStdString());
        std::sort(expected.begin(), expected.end());
    }
    QCOMPARE(after, expected);
    QCOMPARE(w.window->Core().Rows().Rows(), rows);
}

// The HTML case is missing because exportCancelledOrFailed covers it.
void DocumentsTest::exportFailureShowsTheFormatsStatus_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");
    QTest::newRow("CSV") << "CSV Files (*.csv)"
                         << "taken.csv"
                         << "Exporting Results to a CSV file...";
    QTest::newRow("JSON") << "JSON Files (*.json)"
                          << "taken.json"
                          << "Exporting Results to a JSON file...";
    QTest::newRow("TSV") << "TSV Files (*.tsv)"
                         << "taken.tsv"
                         << "Exporting Results to a TSV file...";
}

void DocumentsTest::exportFailureShowsTheFormatsStatus() {
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(QString, status);
    Fixture f;
    WindowUnderTest& w = f.w;
    auto* bar = w.Find<QProgressBar>("pbar");
    AppendRows(w, TrickyRows());
    // A folder where the file should go: the error box, the format's status text stands.
    const std::string target = f.folder.File(name.toStdString());
    // The subfolder keeps the target from being an empty folder, and its presence at the end shows
    // that the failed export removed nothing.
    std::filesystem::create_directories(target + "/sub");
    w.script.filters = {filter};
    w.script.answers = {Local(target)};
    Click(w, "btnExport");
    const std::vector<DialogCall> errors = w.script.Of("error");
    QCOMPARE(errors.size(), size_t(1));
    QCOMPARE(errors[0].text, "Cannot create file " + Local(target) + ".");
    QCOMPARE(w.window->StatusText(), status);
    // Three rows, so the last index is 2.
    QCOMPARE(bar->value(), 2);
    QVERIFY(std::filesystem::is_directory(target + "/sub"));
}

// The JSON export's strings are the texts the window shows for the same bytes: one mapping.
void DocumentsTest::jsonExportCarriesTheWindowsTexts() {
    Fixture f;
    WindowUnderTest& w = f.w;
    std::vector<ResultRow> rows = TrickyRows();
    rows.push_back({"\xc0\xaf \xed\xa0\x80", "\xef\xbb\xbf\xf0\x9f\x98\x80",
                    "\xee\xbf\xbf\xef\x80\x80", std::string("\0\x80", 2), kImagePending});
    AppendRows(w, rows);
    const std::string path = f.folder.File("rows.json");
    w.script.filters = {"JSON Files (*.json)"};
    w.script.answers = {Local(path)};
    Click(w, "btnExport");
    // parse throws on text that is not valid JSON or not valid UTF-8, so reaching the next line
    // already shows that every byte was mapped.
    const nlohmann::json array = nlohmann::json::parse(ReadFileBytes(path));
    QCOMPARE(array.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // A decoder that keeps a leading U+FEFF, as the row's own text does.
        const auto shown = [&](const char* key) {
            // Taken as a std::string with its length, so the zero byte in the last row's status is
            // kept.
            const std::string text = array[i][key].get<std::string>();
            QStringDecoder decoder(QStringDecoder::Utf8,
                                   QStringDecoder::Flag::Stateless |
                                       QStringDecoder::Flag::ConvertInitialBom);
            // The decoder is made anew for each text, so nothing carries over from the one before.
            return QString(decoder.decode(QByteArrayView(text.data(), qsizetype(text.size()))));
        };
        QCOMPARE(shown("engine"), Local(rows[i].Caption));
        QCOMPARE(shown("phrase"), Local(rows[i].Phrase));
        QCOMPARE(shown("url"), Local(rows[i].Url));
        QCOMPARE(shown("status"), Local(rows[i].Status));
    }
}

void DocumentsTest::realSaveDialogReportsTheChosenFilter_data() {
    QTest::addColumn<QString>("entry"); // empty: the list left alone
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("filter");
    QTest::newRow("left alone") << ""
                                << "page"
                                << "page.html"
                                << "HTML Files (*.html)";
    QTest::newRow("CSV picked") << "CSV Files (*.csv)"
                                << "rows"
                                << "rows.csv"
                                << "CSV Files (*.csv)";
    QTest::newRow("TSV picked") << "TSV Files (*.tsv)"
                                << "rows"
                                << "rows.tsv"
                                << "TSV Files (*.tsv)";
    // A typed suffix is kept even though it is not the chosen entry's; the format is then settled
    // from the reported filter.
    QTest::newRow("suffix typed") << "JSON Files (*.json)"
                                  << "rows.txt"
                                  << "rows.txt"
                                  << "JSON Files (*.json)";
}

// The real save dialog: the entry the user picks is reported, and a name typed without a
// suffix gets that entry's suffix, not the first one's.
void DocumentsTest::realSaveDialogReportsTheChosenFilter() {
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(QString, path);
    QFETCH(QString, filter);
    const ProgramFolder folder;
    // The names are added straight to this text, so it has to end with the path separator.
    const QString dir = Local(folder.File(""));
    QWidget owner;
    QtDialogs dialogs(&owner);
    bool chose = false;
    const auto answered = AnswerNextModal<QFileDialog>(&owner, [&](QFileDialog& dialog) {
        // The real dialog must offer the same entries, in the same order, that the scripted tests
        // expect as one text.
        QCOMPARE(dialog.nameFilters(), kExportFilters.split(";;"));
        chose = ChooseFilterAndSave(dialog, entry, dir + typed);
    });
    // The list comes from the core's own export formats, so a format added there without its entry
    // in kExportFilters fails here.
    const std::optional<SaveChoice> choice =
        dialogs.SaveFileName("Vestrel", QtFileFilter(Local(ExportFilterList())), "html");
    QVERIFY(*answered);
    QVERIFY(chose);
    QVERIFY(choice.has_value());
    QCOMPARE(choice->Path, dir + path);
    // Reported even when the name already has a suffix, since the export needs it for a name like
    // "rows.txt".
    QCOMPARE(choice->Filter, filter);
}

// An entry has a suffix only when it holds one plain pattern of the form "*.csv". A bare "*", two
// patterns or a bracket set leave no single suffix to add, so the result is empty.
void DocumentsTest::filterSuffixOfAnEntry() {
    QCOMPARE(FilterSuffix("CSV Files (*.csv)"), QString("csv"));
    QCOMPARE(FilterSuffix("Vestrel (*.vsrk)"), QString("vsrk"));
    QCOMPARE(FilterSuffix("All Files (*)"), QString());
    QCOMPARE(FilterSuffix("Pictures (*.png *.jpg)"), QString());
    QCOMPARE(FilterSuffix("Odd (*.[ch])"), QString());
    QCOMPARE(FilterSuffix(""), QString());
}

// The window's Export and vestrel-cli's export of the same saved rows give the same bytes, in
// every format (rows a saved search can hold: no line breaks, no "@").
void DocumentsTest::exportEqualsTheCommandLines() {
    Fixture f;
    WindowUnderTest& w = f.w;
    const std::string keywords = "caf\xe9 & \"q\"";
    // TrickyRows cannot be used here: its second row has a line break and an "@", and the rows
    // must pass through a saved search to reach the command line.
    const std::vector<ResultRow> rows = {
        {"Alpha", "red, fox", "http://a.example/?q=1,2&r=<3>", "Pending", kImagePending},
        {"Be \"ta\"", "x\ty \\ z", "http://b.example/caf\xe9", "Passed", kImagePassed},
        {"Caf\xc3\xa9", "\xff\xfe", "http://c.example/", "Failed", kImageFailed},
    };
    w.Find<QLineEdit>("txtKeywords")->setText(Local(keywords));
    AppendRows(w, rows);
    SearchDocument document;
    document.Keywords = keywords;
    document.Rows = rows;
    const std::string saved = f.folder.File("rows.vsrk");
    // Written by the core and not by the window's Save, so only the two exports are compared.
    WriteSearchFile(saved, document);

    // Runs over the core's own list of formats, so a format added there is compared without a
    // change here.
    for (const ExportFormat& format : ExportFormats()) {
        const std::string suffix(format.Suffix);
        const std::string fromWindow = f.folder.File("window." + suffix);
        const std::string fromCli = f.folder.File("cli." + suffix);
        w.script.filters = {QtFileFilter(ToQString(std::string(format.Filter)))};
        w.script.answers = {Local(fromWindow)};
        Click(w, "btnExport");
        QVERIFY(w.script.Of("error").empty());
        // The command line gets no format argument: the suffix of the output name alone decides
        // it, which is why both names end in the format's suffix.
        const ProcessOutcome run = RunProcess(VESTREL_CLI_PATH, {"export", saved, fromCli});
        QVERIFY2(run.exitCode == 0, run.err.c_str());
        // A plain comparison with the suffix as its message, so a failure names the format that
        // differs.
        QVERIFY2(ReadFileBytes(fromWindow) == ReadFileBytes(fromCli), suffix.c_str());
    }
}

int main(int argc, char* argv[]) {
    return RunGuiTest<DocumentsTest>(argc, argv);
}

#include "documents_gui_test.moc"
