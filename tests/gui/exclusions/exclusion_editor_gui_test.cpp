// Drives the exclusion list editor, the single link dialog and the Exclude command on a
// temporary exclusion file.
#include "common/errors.h"
#include "exclusions/exclusion_file.h"
#include "gui/exclusions/exclude_command_dialog.h"
#include "gui/exclusions/exclude_link_dialog.h"
#include "gui/exclusions/exclusion_editor_dialog.h"
#include "gui/gui_test_run.h"
#include "gui/list_editor_fixture.h"
#include "support/child_process.h"
#include "support/dialog_driver.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vestrel;
using namespace vestrel::test;

namespace {

// Puts a list file with known bytes into a folder made for the test, or leaves it out, acts on it
// by simulated clicks and keys, and compares table rows, file bytes and recorded reports with
// exact values. An answer for a modal dialog has to be armed before the click or command that
// opens the dialog, and the flag it returns is read afterwards. The fixture's owner window, report
// recorder and folder are shared state, renewed by init() and released by cleanup(). Editor tests
// finish through OK, Cancel or the close box, since the file's bytes depend on which was used.
const QString kAppTitle = "Vestrel";
const QString kNoSelection = "Please select Link First";
// Three entries, at rows 0, 1 and 2, the middle one empty. The CRLF ends match what the editor
// writes, so saving an unchanged list must give back these same 24 bytes.
const std::string kExclusionFile = "ads.example\r\n\r\ntracker\r\n";

QStringList Rows(const QTableWidget& list) {
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        // QTableWidget::item returns null for a cell that was never set, so this relies on the
        // editor giving each row an item in column 0, even for an empty entry.
        rows << list.item(row, 0)->text();
    }
    return rows;
}

// Answers the single link dialog with the text, pressing OK.
std::function<void(TfrmExcludeLink&)> Enter(const QString& text) {
    // The text is captured by copy because the handler runs after Enter has returned, when a
    // temporary passed as the argument is already gone.
    return [text](TfrmExcludeLink& dialog) {
        dialog.txtLink->setText(text);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    };
}

} // namespace

// QObject has to stay the first base, as moc requires. Qt Test runs the private slots as tests,
// apart from init, cleanup and names ending in _data, so a helper placed among them would run as a
// test too.
class ExclusionEditorTest : public QObject, public ListEditorFixture<TfrmExEdit> {
    Q_OBJECT

public:
    // The name is what ListPath() resolves inside the current folder, and the title goes to the
    // reporter, which is why captions are compared with kAppTitle.
    ExclusionEditorTest() : ListEditorFixture("exclude.lst", kAppTitle) {}

private slots:
    // Qt Test calls this before each test function and again before each data row, so no list file
    // exists until the test writes one.
    void init() { Init(); }
    // Deletes the owner before the folder goes. Editors are opened with that owner, so a pointer
    // from Open must not be kept past its test.
    void cleanup() { Cleanup(); }

    void layoutAsDesigned() {
        TfrmExEdit* editor = OpenWritten(kExclusionFile);

        QCOMPARE(editor->windowTitle(), QString("Exclusion List Editor"));
        QCOMPARE(editor->size(), QSize(485, 419));
        // The owner is 718 by 500 at (100, 100), so its centre is (458, 349). The check allows one
        // pixel either way, which absorbs the rounding between the even owner width and the odd
        // 485 of the editor.
        VerifyFixedAndCentred(*editor, *owner_);

        QTableWidget* list = editor->findChild<QTableWidget*>("lvLinks");
        // findChild gives null when no table has that object name, so this has to come before the
        // table is dereferenced below.
        QVERIFY(list);
        VerifyRowList(*list, {"Link"}, {455});
        VerifyButtons(*editor, {{"btnAdd", "&Add"},
                                {"btnEdit", "&Edit"},
                                {"btnDelete", "&Delete"},
                                {"btnOK", "&OK"},
                                {"btnCancel", "&Cancel"}});
        QVERIFY(editor->btnDelete->x() < editor->btnOK->x());
    }

    void emptyLinesKeptAndWrittenBack() {
        const std::string path = ListPath();
        // Mixed line ends and no break after the last line are read alike.
        TfrmExEdit* editor = OpenWritten("ads.example\n\r\n  \rtracker");
        // The bytes split as follows: LF ends "ads.example", CRLF ends an empty line, a lone CR
        // ends the two spaces, and the end of the file ends "tracker". CRLF counts as one break,
        // otherwise there would be a fifth row.
        QCOMPARE(Rows(*editor->lvLinks), (QStringList{"ads.example", "", "  ", "tracker"}));

        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        QVERIFY(!editor->isVisible());
        // All breaks come out as CRLF, the last entry gains one, and the two spaces are not
        // trimmed.
        QCOMPARE(ReadFile(path), std::string("ads.example\r\n\r\n  \r\ntracker\r\n"));
        QVERIFY(recorder_.errors.isEmpty());
    }

    // Covers empty and repeated entries, which Add and Edit both accept. A line break is the
    // exception, checked in anEntryWithALineBreakIsRefused. The steps build on each other, so the
    // expected rows carry over from one block to the next.
    void addAndEditAreNotValidated() {
        const std::string path = ListPath();
        TfrmExEdit* editor = OpenWritten(kExclusionFile);

        // An empty entry and a repeated one are added like any other.
        for (const QString& text : {QString(), QString("tracker")}) {
            auto answered =
                AnswerNextModal<TfrmExcludeLink>(owner_, [text](TfrmExcludeLink& dialog) {
                    QCOMPARE(dialog.windowTitle(), QString("Exclude Link"));
                    QVERIFY(dialog.txtLink->text().isEmpty());
                    // Builds the handler and runs it at once on the dialog already open, after the
                    // checks on its initial state; the field must still be empty when they run.
                    Enter(text)(dialog);
                });
            QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
            // Tells a dialog that was answered from one that never opened. It can be read right
            // after the click because the dialog is opened and answered within it.
            QVERIFY(*answered);
        }
        QCOMPARE(Rows(*editor->lvLinks),
                 (QStringList{"ads.example", "", "tracker", "", "tracker"}));

        // Edit fills the field from the row and keeps the row's place; an emptied field counts.
        SelectRow(*editor->lvLinks, 0);
        QString shown;
        auto edited = AnswerNextModal<TfrmExcludeLink>(owner_, [&shown](TfrmExcludeLink& dialog) {
            // Read before Enter replaces the text, otherwise the prefill could not be checked. The
            // variable lives in the test, so capturing it by reference is sound.
            shown = dialog.txtLink->text();
            Enter("")(dialog);
        });
        QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        QVERIFY(*edited);
        QCOMPARE(shown, QString("ads.example"));

        auto doubleClicked = AnswerNextModal<TfrmExcludeLink>(owner_, Enter("track"));
        // visualRect is in viewport coordinates, so the double click goes to the viewport and not
        // to the table. Row 0 was the last row selected, yet the edit must land on row 2, turning
        // "tracker" into "track".
        const QRect cell = editor->lvLinks->visualRect(editor->lvLinks->model()->index(2, 0));
        DoubleClick(editor->lvLinks->viewport(), cell.center());
        QVERIFY(*doubleClicked);
        QCOMPARE(Rows(*editor->lvLinks), (QStringList{"", "", "track", "", "tracker"}));

        // Cancel on the link dialog changes nothing.
        SelectRow(*editor->lvLinks, 4);
        auto cancelled = AnswerNextModal<TfrmExcludeLink>(owner_, [](TfrmExcludeLink& dialog) {
            dialog.txtLink->setText("changed");
            QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        QVERIFY(*cancelled);
        auto cancelledAdd = AnswerNextModal<TfrmExcludeLink>(owner_, [](TfrmExcludeLink& dialog) {
            dialog.txtLink->setText("added");
            // The close box has to count as Cancel for Add as well: "added" must not appear in the
            // rows.
            QVERIFY(dialog.close());
        });
        QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
        QVERIFY(*cancelledAdd);
        QCOMPARE(Rows(*editor->lvLinks), (QStringList{"", "", "track", "", "tracker"}));

        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
        // Five rows give five line ends: two empty entries, "track", another empty entry and
        // "tracker".
        QCOMPARE(ReadFile(path), std::string("\r\n\r\ntrack\r\n\r\ntracker\r\n"));
        QVERIFY(recorder_.messages.isEmpty());
    }

    void editWithoutSelectionAsks() {
        TfrmExEdit* editor = OpenWritten(kExclusionFile);

        // No row is selected after opening, although three exist. The helper clicks Edit and then
        // double clicks 5 pixels above the bottom of the viewport, so the list must stay short
        // enough to leave that spot blank. It expects exactly two messages, so nothing may be
        // reported before it.
        VerifyEditAsksForARow<TfrmExcludeLink>(owner_, editor->btnEdit, *editor->lvLinks, recorder_,
                                               kNoSelection, kAppTitle);
    }

    // Every change followed by Cancel (or the close box) leaves the file as it was.
    void cancelDiscardsChanges_data() { AddCancelCases(); }

    void cancelDiscardsChanges() {
        // The names must match the columns that AddCancelCases adds. Three changes times two ways
        // out give six runs, each with its own init and cleanup.
        QFETCH(QString, change);
        QFETCH(bool, closeBox);
        const std::string path = ListPath();
        TfrmExEdit* editor = OpenWritten(kExclusionFile);
        const QStringList rows = Rows(*editor->lvLinks);

        if (change == "delete") {
            SelectRow(*editor->lvLinks, 0);
            QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
        } else {
            if (change == "edit") {
                // Edit needs a selected row, otherwise it shows a message and the armed answer
                // would never be used. Add works without one.
                SelectRow(*editor->lvLinks, 0);
            }
            auto answered = AnswerNextModal<TfrmExcludeLink>(owner_, Enter("new.example"));
            QTest::mouseClick(change == "edit" ? editor->btnEdit : editor->btnAdd, Qt::LeftButton);
            QVERIFY(*answered);
        }
        // Proves that the change reached the table. Without it, an ignored click would also leave
        // the file untouched and the test would pass for the wrong reason.
        QVERIFY(Rows(*editor->lvLinks) != rows);

        CancelEditor(*editor, editor->btnCancel, closeBox);
        QCOMPARE(ReadFile(path), kExclusionFile);
    }

    void deleteAllThenOkEmptiesFile() {
        const std::string path = ListPath();
        TfrmExEdit* editor = OpenWritten(kExclusionFile);

        // With no row selected, Delete must remove nothing, hence the count of 3 below.
        QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
        QCOMPARE(editor->lvLinks->rowCount(), 3);
        SelectRow(*editor->lvLinks, 1);
        QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
        QCOMPARE(Rows(*editor->lvLinks), (QStringList{"ads.example", "tracker"}));
        while (editor->lvLinks->rowCount() > 0) {
            // Selects afresh on each pass, so the loop does not depend on what stays selected
            // after a deletion. The remaining rows move up, so row 0 is valid while the count is
            // above zero.
            SelectRow(*editor->lvLinks, 0);
            QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
        }

        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
        // Saving an empty list leaves a file of zero bytes; it does not remove the file.
        QVERIFY(std::filesystem::exists(path));
        QCOMPARE(ReadFile(path), std::string());
    }

    void missingFileOpensEmptyAndOkCreatesIt() {
        const std::string path = ListPath();
        TfrmExEdit* editor = Open(path);
        // A missing file is reported once on opening, but the editor still opens and can be used,
        // unlike one refused for its size.
        QCOMPARE(recorder_.errors,
                 QStringList{QString::fromStdString("Cannot open file " + path + ".")});
        QCOMPARE(recorder_.errorCaptions, QStringList{kAppTitle});
        QCOMPARE(editor->lvLinks->rowCount(), 0);

        auto answered = AnswerNextModal<TfrmExcludeLink>(owner_, Enter("ads.example"));
        QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
        QVERIFY(*answered);
        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
        QCOMPARE(ReadFile(path), std::string("ads.example\r\n"));
        // Still the one error from opening: creating the file on OK adds none.
        QCOMPARE(recorder_.errors.size(), 1);
    }

    // Shown all the same (show, not exec): OK closes the editor and leaves the file it could not
    // read as it was.
    void fileTooLargeIsNeverOverwritten() {
        const std::string path = ListPath();
        WriteFile(path, kExclusionFile);
        // Growing the file fills it with zero bytes after the original 24, one byte past the
        // limit, without the test having to write that much data.
        std::filesystem::resize_file(path, kExclusionListLimit + 1);
        TfrmExEdit* editor = Open(path);
        QCOMPARE(recorder_.errors, QStringList{QString::fromStdString("The exclusion list " + path +
                                                                      " is larger than 64 MB.")});
        QVERIFY(editor->Refused());
        // Nothing is armed to answer the editor here, so exec has to return on its own for a
        // refused list; an event loop would leave the test waiting.
        QCOMPARE(editor->exec(), int(QDialog::Rejected));

        auto answered = AnswerNextModal<TfrmExcludeLink>(owner_, Enter("ads.example"));
        QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
        QVERIFY(*answered);
        // Created after exec, so that it counts just the OK press and not a signal from the
        // earlier call.
        QSignalSpy finished(editor, &QDialog::finished);
        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        // OK normally gives Accepted. A refused editor closes with Rejected, although a row was
        // added in the meantime.
        QCOMPARE(editor->result(), int(QDialog::Rejected));
        QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(kExclusionListLimit + 1));
        // The size and the first 24 bytes are compared, which avoids loading the whole file. The
        // buffer is sized beforehand because read fills existing characters; a short read would
        // leave zeros and fail the comparison.
        std::string head(kExclusionFile.size(), '\0');
        std::ifstream(path, std::ios::binary).read(head.data(), std::streamsize(head.size()));
        QCOMPARE(head, kExclusionFile);
        QCOMPARE(recorder_.errors.size(), 1);
    }

    void unwritableFileReportedAndEditorStillCloses() {
        const std::string path = ListPath();
        TfrmExEdit* editor = OpenWritten(kExclusionFile);
        // Has to follow the opening, so that the editor has read a good list and it is the write
        // that fails.
        MakeUnwritable(path);
        // A folder in the file's place is a change since the editor read it: told to write all
        // the same, the editor reports why it cannot.
        recorder_.changedAnswers = {ChangedListAnswer::Overwrite};

        QSignalSpy finished(editor, &QDialog::finished);
        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
        // The order is one question, answered with Overwrite, then one error from the failed
        // write, and the editor closes regardless.
        QCOMPARE(recorder_.changedQuestions.size(), 1);
        QCOMPARE(recorder_.errors,
                 QStringList{QString::fromStdString("Cannot create file " + path + ".")});
        QCOMPARE(finished.count(), 1);
        QVERIFY(!editor->isVisible());
    }

    void linkDialogClosesOnlyByItsButtons() {
        // Lives on the stack with owner_ as its parent. It is destroyed when the test returns,
        // before cleanup() deletes the owner, so it is not deleted twice.
        TfrmExcludeLink dialog(owner_);
        QCOMPARE(dialog.windowTitle(), QString("Exclude Link"));
        QCOMPARE(dialog.width(), 278);
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        auto* label = dialog.findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QString("&Link To Exclude From Searches"));
        // The label's "&L" moves the focus to its buddy, so without this link the shortcut would
        // not reach the field.
        QCOMPARE(label->buddy(), dialog.txtLink);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Return would then
        // press one. Both properties must be off for the key checks below to hold.
        QVERIFY(!dialog.btnOk->isDefault() && !dialog.btnOk->autoDefault());
        QVERIFY(!dialog.btnCancel->isDefault() && !dialog.btnCancel->autoDefault());

        // open() returns at once, where exec() would block, so the checks can go on in this
        // function while the dialog is showing.
        dialog.open();
        QVERIFY(dialog.btnOk->x() < dialog.btnCancel->x());
        // Three targets times three keys make nine presses that must not finish the dialog. The
        // helper then closes it and expects one Rejected, so the dialog is no longer open
        // afterwards.
        VerifyClosesOnlyByItsButtons(dialog, {dialog.txtLink, dialog.btnCancel, &dialog});
    }

    // The Exclude command appends the field's text as it stands, repeated and empty included.
    void excludeAppendsFieldText() {
        const std::string path = ListPath();
        // The line ends in a bare LF on purpose: the expected text has CRLF after "tracker" from
        // the first step on, so the command must also convert the existing line ends.
        WriteFile(path, "tracker\n");
        const std::string url = "http://ads.example/landing?id=7";

        struct Step {
            QString typed; // null: leave the proposed address as it is
            std::string appended;
        };
        // QString() is null and keeps the proposed address, while QString("") is empty but not
        // null and clears the field. The four steps therefore append the address twice, an empty
        // line and "ads.example", giving five lines in the end.
        const QList<Step> steps{{QString(), url},
                                {QString(), url},
                                {QString(""), ""},
                                {QString("ads.example"), "ads.example"}};
        std::string expected = "tracker\r\n";
        for (const Step& step : steps) {
            QString proposed;
            auto answered = AnswerNextModal<TfrmExcludeLink>(
                owner_, [&proposed, step](TfrmExcludeLink& dialog) {
                    proposed = dialog.txtLink->text();
                    if (!step.typed.isNull()) {
                        dialog.txtLink->setText(step.typed);
                    }
                    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
                });
            QVERIFY(RunExcludeCommand(owner_, path, url));
            QVERIFY(*answered);
            // The proposal is the address passed to the command each time, not what was typed in
            // the step before.
            QCOMPARE(proposed, QString::fromStdString(url));
            expected += step.appended + "\r\n";
            QCOMPARE(ReadFile(path), expected);
        }
    }

    // Bytes that are not UTF-8 and entries longer than a line edit holds by default go through
    // the editor, its dialog and the Exclude command unchanged.
    void eightBitEntriesSurvive() {
        const std::string path = ListPath();
        // 40020 characters, above the 32767 that QLineEdit holds by default, so a dialog that kept
        // the default would cut the entry.
        const std::string longEntry = "http://long.example/" + std::string(40000, 'x');
        // The first line has a lone byte E9, the second is valid UTF-8. The third starts with the
        // valid encoding of U+EF80, a character in the same range the editor uses to show stray
        // bytes, followed by the invalid byte FF. It must come back as the same bytes, not be
        // taken for a stray 80.
        const std::string file = "caf\xe9.example\r\n"
                                 "http://r.example/r\xc3\xa9sum\xc3\xa9\r\n"
                                 "\xee\xbe\x80\xff\r\n" +
                                 longEntry + "\r\n";
        TfrmExEdit* editor = OpenWritten(file);
        QCOMPARE(editor->lvLinks->rowCount(), 4);
        // The stray byte E9 is shown as U+EFE9, that is 0xEF00 + 0xE9, which lets it be turned
        // back into the same byte on saving.
        QCOMPARE(editor->lvLinks->item(0, 0)->text(), QString("caf") + QChar(0xEFE9) + ".example");

        for (int row = 0; row < 4; ++row) {
            SelectRow(*editor->lvLinks, row);
            QString shown;
            auto answered = AnswerNextModal<TfrmExcludeLink>(owner_, [&shown](TfrmExcludeLink& d) {
                shown = d.txtLink->text();
                QTest::mouseClick(d.btnOk, Qt::LeftButton);
            });
            QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
            QVERIFY(*answered);
            // Rows is read after OK, so this shows both that the dialog was filled with the full
            // entry and that confirming it unchanged did not alter the row.
            QCOMPARE(shown, Rows(*editor->lvLinks)[row]);
        }
        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
        QCOMPARE(ReadFile(path), file);

        // The Exclude command: the proposed address left as it is is appended byte for byte.
        for (const std::string& url : {std::string("http://a.example/caf\xe9?q=\xc3\xa9"),
                                       "http://b.example/" + longEntry}) {
            auto answered = AnswerNextModal<TfrmExcludeLink>(
                owner_, [](TfrmExcludeLink& d) { QTest::mouseClick(d.btnOk, Qt::LeftButton); });
            QVERIFY(RunExcludeCommand(owner_, path, url));
            QVERIFY(*answered);
            const std::string now = ReadFile(path);
            // Guards the subtraction below: sizes are unsigned, so a shorter file would wrap round
            // to a huge offset and substr would throw.
            QVERIFY(now.size() >= url.size() + 2);
            QCOMPARE(now.substr(now.size() - url.size() - 2), url + "\r\n");
        }
        QVERIFY(recorder_.errors.isEmpty());
    }

    void excludeCancelWritesNothing() {
        const std::string path = ListPath();
        WriteFile(path, kExclusionFile);
        for (const bool closeBox : {false, true}) {
            auto answered =
                AnswerNextModal<TfrmExcludeLink>(owner_, [closeBox](TfrmExcludeLink& dialog) {
                    if (closeBox) {
                        QVERIFY(dialog.close());
                    } else {
                        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
                    }
                });
            // Both ways out must return false, in contrast to the true that
            // excludeAppendsFieldText expects after OK.
            QVERIFY(!RunExcludeCommand(owner_, path, "http://a.example/"));
            QVERIFY(*answered);
            QCOMPARE(ReadFile(path), kExclusionFile);
        }
    }

    void excludeWithMissingFileFailsAfterOk() {
        const std::string path = ListPath();
        auto answered = AnswerNextModal<TfrmExcludeLink>(owner_, Enter("http://a.example/"));
        try {
            RunExcludeCommand(owner_, path, "http://a.example/");
            // Reached when no exception came. QFAIL returns from the test, so the checks after the
            // try block are then skipped.
            QFAIL("no failure raised");
        } catch (const FileOpenError& failure) {
            // Here the failure reaches the caller as an exception, without the full stop that the
            // editor's report of the same problem has.
            QCOMPARE(QString(failure.what()), QString::fromStdString("Cannot open file " + path));
        }
        // Shows that the dialog was answered before the failure, so the missing file does not stop
        // it from opening.
        QVERIFY(*answered);
        // The command does not create a missing list, whereas the editor's OK does.
        QVERIFY(!std::filesystem::exists(path));
    }

    // The command line adds an entry while the editor is open; OK then asks what to do and
    // does what the answer says. Nothing is written over without the question.
    void aChangeByTheCommandLineIsNotLostWithoutAQuestion() {
        // Reload drops "mine" and keeps "cli.example", Overwrite does the reverse, and Cancel
        // keeps "mine" in the editor while the file holds "cli.example". Overwrite has no rows to
        // compare because the editor closes.
        const struct {
            const char* name;
            ChangedListAnswer answer;
            QStringList rowsAfterOk; // the editor's rows after the answer (still open)
            std::string file;        // the file once the editor has closed
        } cases[] = {
            {"Reload",
             ChangedListAnswer::Reload,
             {"ads.example", "", "tracker", "cli.example"},
             "ads.example\r\n\r\ntracker\r\ncli.example\r\n"},
            {"Overwrite",
             ChangedListAnswer::Overwrite,
             {},
             "ads.example\r\n\r\ntracker\r\nmine\r\n"},
            {"Cancel",
             ChangedListAnswer::Cancel,
             {"ads.example", "", "tracker", "mine"},
             "ads.example\r\n\r\ntracker\r\ncli.example\r\n"},
        };
        for (const auto& c : cases) {
            // The loop runs inside one test, so init() does not separate the cases. Each pass
            // takes its own folder and a cleared recorder, otherwise earlier entries and questions
            // would carry over.
            TempDir dir;
            const std::string path = dir.File("exclude.lst");
            WriteFile(path, kExclusionFile);
            recorder_ = ReportRecorder();
            recorder_.changedAnswers = {c.answer};
            TfrmExEdit* editor = Open(path);
            AnswerNextModal<TfrmExcludeLink>(editor, Enter("mine"));
            QTest::mouseClick(editor->btnAdd, Qt::LeftButton);

            // Must run after the editor has read the file and before OK, since that is the change
            // the question is about. The exit code is checked first, so a failed command is not
            // mistaken for a missing question.
            const ProcessOutcome added =
                RunProcess(VESTREL_CLI_PATH, {"--exclude", path, "exclude", "add", "cli.example"});
            QCOMPARE(added.exitCode, 0);
            QTest::mouseClick(editor->btnOK, Qt::LeftButton);
            QCOMPARE(recorder_.changedQuestions,
                     QStringList{"The exclusion list was changed by another program."});
            if (c.answer == ChangedListAnswer::Overwrite) {
                QVERIFY2(!editor->isVisible(), c.name);
            } else {
                QVERIFY2(editor->isVisible(), c.name);
                QCOMPARE(Rows(*editor->lvLinks), c.rowsAfterOk);
                // The file stands as the command line left it, whichever was chosen.
                QCOMPARE(ReadFile(path), std::string(c.file));
                if (c.answer == ChangedListAnswer::Cancel) {
                    // Leaves without saving, so the file must keep what the command line wrote.
                    editor->reject();
                } else {
                    // Read again: the next OK writes without a question.
                    QTest::mouseClick(editor->btnOK, Qt::LeftButton);
                    // The count is still 1 after a second OK, so reloading made the changed file
                    // the new basis for comparison.
                    QCOMPARE(recorder_.changedQuestions.size(), 1);
                    QVERIFY(!editor->isVisible());
                }
            }
            // Checked for all three answers once the editor has closed, so for Reload it also
            // covers the write made by the second OK.
            QCOMPARE(ReadFile(path), std::string(c.file));
        }
    }

    // An entry holding a line break would come back as two: the editor refuses it.
    void anEntryWithALineBreakIsRefused() {
        const std::string path = ListPath();
        TfrmExEdit* editor = OpenWritten(kExclusionFile);
        // Both characters are tried because the reader ends a line at either: "a\nb" would come
        // back as the entries "a" and "b".
        for (const QString& entry : {QString("a\nb"), QString("c\rd")}) {
            AnswerNextModal<TfrmExcludeLink>(editor, Enter(entry));
            QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
        }
        QCOMPARE(Rows(*editor->lvLinks), (QStringList{"ads.example", "", "tracker"}));
        // QStringList(2, text) holds the text twice, one message for each refused entry.
        QCOMPARE(recorder_.messages,
                 (QStringList(2, "An exclusion entry cannot hold a line break")));
        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
        QCOMPARE(ReadFile(path), kExclusionFile);
    }
};

// RunGuiTest sets up the private folders and the QApplication before it constructs the test
// object. The exit code is the Qt Test status, or 1 if the folders could not be made.
int main(int argc, char* argv[]) {
    return vestrel::test::RunGuiTest<ExclusionEditorTest>(argc, argv);
}

#include "exclusion_editor_gui_test.moc"
