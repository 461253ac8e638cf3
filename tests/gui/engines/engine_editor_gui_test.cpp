// Drives the engine list editor and the single engine dialog on a temporary engine list file.
#include "common/errors.h"
#include "engines/engine_list.h"
#include "gui/engines/engine_edit_dialog.h"
#include "gui/engines/engine_editor_dialog.h"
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
#include <string>

using namespace vestrel;
using namespace vestrel::test;

namespace {

// The caption expected on each message and error box whose caption these tests check.
const QString kAppTitle = "search.vsrk";
// One wording covers an empty title, an empty before text and both at once, so a test cannot tell
// from the message which field was missing.
const QString kMissingFields = "Must Have Engine Title and Before Phrase Filled In To Add Engine";
const QString kNoSelection = "Please select an engine to edit";

// Three lines but only two rows: Gamma's third field is empty, so the editor skips the line. Row
// counts of 2 in the tests below come from this. Because OK writes only the rows shown, Gamma's
// line also vanishes on any save, which makes a rewrite easy to spot.
const std::string kEngineFile = "Alpha,http://a.example/?q=,&n=1\r\n"
                                "Beta,http://b.example/s?p=,@\r\n"
                                "Gamma,http://g.example/,\r\n";

// Copies the table's texts row by row, so that a whole list can be compared in one QCOMPARE or
// kept as a snapshot. It expects an item in every cell, since QTableWidget::item() returns null
// for a cell that was never set.
QList<QStringList> Rows(const QTableWidget& list) {
    QList<QStringList> rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < list.columnCount(); ++column) {
            texts << list.item(row, column)->text();
        }
        rows << texts;
    }
    return rows;
}

// Builds an answer for AnswerNextModal that types three texts and presses OK. It leaves the rule
// field alone, so a rule set on the dialog beforehand is submitted along with them.
std::function<void(TfrmEngineEdit&)> Fill(const QString& title, const QString& before,
                                          const QString& after) {
    // Captured by value because the answer runs later, when a click opens the dialog. By then the
    // temporary strings passed to Fill are gone.
    return [=](TfrmEngineEdit& dialog) {
        dialog.txtEngineTitle->setText(title);
        dialog.txtBefore->setText(before);
        dialog.txtAfter->setText(after);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    };
}

} // namespace

// Each editor test follows one pattern: write a list file, open the editor on it, register an
// answer with AnswerNextModal, then click the button that opens the engine dialog. The answer has
// to be registered before the click, as it is what closes the dialog. The flag it returns is
// checked afterwards to prove that the dialog really appeared. Messages, errors and questions are
// read back from recorder_, and saved files are compared byte for byte.
class EngineEditorTest : public QObject, public ListEditorFixture<TfrmVestrelEngineEditor> {
    Q_OBJECT

public:
    EngineEditorTest() : ListEditorFixture("Vestrel.lst", kAppTitle) {}

private slots:
    // Qt Test finds init and cleanup by name and calls them around every test function and every
    // data row. The tests depend on this for an empty recorder_: missingTitleOrBefore runs for
    // eight rows, and each refused one expects exactly one message.
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void layoutAsDesigned() {
        TfrmVestrelEngineEditor* editor = OpenWritten(kEngineFile);

        QCOMPARE(editor->windowTitle(), QString("Search Engine Editor"));
        QCOMPARE(editor->size(), QSize(510, 373));
        VerifyFixedAndCentred(*editor, *owner_);

        QTableWidget* list = editor->findChild<QTableWidget*>("lvEngines");
        // findChild returns null when no table has this object name, and QVERIFY leaves the test
        // before the pointer is used.
        QVERIFY(list);
        VerifyRowList(*list, {"Title", "Before Term", "After Term"}, {100, 250, 250});
        VerifyButtons(*editor, {{"btnAdd", "&Add"},
                                {"btnEdit", "&Edit"},
                                {"btnDelete", "&Delete"},
                                {"Button4", "&OK"},
                                {"btnCancel", "&Cancel"}});
        // Left to right the order is Delete, OK, Cancel. x() is relative to the parent widget, so
        // this only means something while the three buttons share a parent.
        QVERIFY(editor->btnDelete->x() < editor->Button4->x());
        QVERIFY(editor->Button4->x() < editor->btnCancel->x());

        // The file's rows, "@" shown as written, an empty third field not a row at all.
        QCOMPARE(Rows(*list), (QList<QStringList>{{"Alpha", "http://a.example/?q=", "&n=1"},
                                                  {"Beta", "http://b.example/s?p=", "@"}}));
        QVERIFY(recorder_.errors.isEmpty());
    }

    // Follows an empty after term through its three forms: the open list shows it as "", the file
    // stores "@", and a reopened list shows "@". Storing it empty would not do, because a line
    // with an empty third field is not read back as a row.
    void addWithEmptyAfterTermWritesPlaceholder() {
        const std::string path = ListPath();
        TfrmVestrelEngineEditor* editor = OpenWritten("Alpha,http://a.example/?q=,&n=1\r\n");

        // A check that fails inside the lambda returns from the lambda only, so Fill would not run
        // and the dialog would not be answered by it.
        auto answered = AnswerNextModal<TfrmEngineEdit>(owner_, [](TfrmEngineEdit& dialog) {
            QCOMPARE(dialog.windowTitle(), QString("Edit Engine"));
            QVERIFY(dialog.txtEngineTitle->text().isEmpty());
            QVERIFY(dialog.txtBefore->text().isEmpty());
            QVERIFY(dialog.txtAfter->text().isEmpty());
            Fill("New", "http://n.example/?q=", "")(dialog);
        });
        QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
        QVERIFY(*answered);
        QCOMPARE(Rows(*editor->lvEngines).last(), (QStringList{"New", "http://n.example/?q=", ""}));

        QTest::mouseClick(editor->Button4, Qt::LeftButton);
        // The editor pointer is used after OK has closed the window, so closing must not destroy
        // the editor at once.
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        QVERIFY(!editor->isVisible());
        QCOMPARE(ReadFile(path),
                 std::string("Alpha,http://a.example/?q=,&n=1\r\nNew,http://n.example/?q=,@\r\n"));

        // Reopened, the placeholder shows as written, and an untouched OK keeps it.
        TfrmVestrelEngineEditor* again = Open(path);
        QCOMPARE(Rows(*again->lvEngines).last(), (QStringList{"New", "http://n.example/?q=", "@"}));
        // Row 1 is the engine added above; row 0 is still Alpha.
        SelectRow(*again->lvEngines, 1);
        auto unchanged = AnswerNextModal<TfrmEngineEdit>(owner_, [](TfrmEngineEdit& dialog) {
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(again->btnEdit, Qt::LeftButton);
        QVERIFY(*unchanged);
        QTest::mouseClick(again->Button4, Qt::LeftButton);
        QCOMPARE(ReadFile(path),
                 std::string("Alpha,http://a.example/?q=,&n=1\r\nNew,http://n.example/?q=,@\r\n"));
        QVERIFY(recorder_.errors.isEmpty());
    }

    // Edits the middle one of three rows, so a row that was removed and put back at either end
    // would show up in the comparison.
    void editKeepsRowPlace() {
        const std::string path = ListPath();
        TfrmVestrelEngineEditor* editor =
            OpenWritten(kEngineFile + "Delta,http://d.example/,x\r\n");
        // Four lines give three rows, since Gamma is skipped. Delta therefore sits at row 2 and
        // Beta, edited next, at row 1.
        QCOMPARE(editor->lvEngines->rowCount(), 3);

        SelectRow(*editor->lvEngines, 1);
        auto answered = AnswerNextModal<TfrmEngineEdit>(owner_, [](TfrmEngineEdit& dialog) {
            // The fields come from the selected row.
            QCOMPARE(dialog.txtEngineTitle->text(), QString("Beta"));
            QCOMPARE(dialog.txtBefore->text(), QString("http://b.example/s?p="));
            QCOMPARE(dialog.txtAfter->text(), QString("@"));
            Fill("Beta 2", "https://b2.example/?q=", "&lang=en")(dialog);
        });
        QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        QVERIFY(*answered);
        QCOMPARE(Rows(*editor->lvEngines),
                 (QList<QStringList>{{"Alpha", "http://a.example/?q=", "&n=1"},
                                     {"Beta 2", "https://b2.example/?q=", "&lang=en"},
                                     {"Delta", "http://d.example/", "x"}}));

        QTest::mouseClick(editor->Button4, Qt::LeftButton);
        // Gamma's line is gone from the file as well: saving writes the rows of the list, not the
        // lines that were read.
        QCOMPARE(ReadFile(path), std::string("Alpha,http://a.example/?q=,&n=1\r\n"
                                             "Beta 2,https://b2.example/?q=,&lang=en\r\n"
                                             "Delta,http://d.example/,x\r\n"));
    }

    void doubleClickOnRowEdits() {
        TfrmVestrelEngineEditor* editor = OpenWritten(kEngineFile);

        QString shownTitle;
        // Capturing shownTitle by reference is sound here because the dialog is answered during
        // the double click, while the local variable still exists.
        auto answered =
            AnswerNextModal<TfrmEngineEdit>(owner_, [&shownTitle](TfrmEngineEdit& dialog) {
                shownTitle = dialog.txtEngineTitle->text();
                QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
            });
        // visualRect gives viewport coordinates, which is why the double click goes to the
        // viewport and not to the table itself. The cell is Beta's before term, so the test also
        // shows that editing is not tied to the title column.
        const QRect cell = editor->lvEngines->visualRect(editor->lvEngines->model()->index(1, 1));
        DoubleClick(editor->lvEngines->viewport(), cell.center());
        QVERIFY(*answered);
        QCOMPARE(shownTitle, QString("Beta"));
        QVERIFY(recorder_.messages.isEmpty());
    }

    // Add or Edit answered with a title or before text missing: the message, list unchanged.
    void missingTitleOrBefore_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("accepted");
        // Two buttons times four field combinations make eight rows, named like "add: empty title"
        // or "edit: both empty".
        for (const bool edit : {false, true}) {
            const char* name = edit ? "edit" : "add";
            QTest::addRow("%s: empty title", name)
                << edit << QString() << QString("http://x/") << false;
            QTest::addRow("%s: empty before", name) << edit << QString("X") << QString() << false;
            QTest::addRow("%s: both empty", name) << edit << QString() << QString() << false;
            // The check is for emptiness without trimming: a title of one blank and a before text
            // of two are accepted and stored as typed.
            QTest::addRow("%s: blanks count as filled", name)
                << edit << QString(" ") << QString("  ") << true;
        }
    }

    void missingTitleOrBefore() {
        QFETCH(bool, edit);
        QFETCH(QString, title);
        QFETCH(QString, before);
        QFETCH(bool, accepted);
        TfrmVestrelEngineEditor* editor = OpenWritten(kEngineFile);
        // Named before0 because the fetched column already uses the name "before" for the engine's
        // before text.
        const QList<QStringList> before0 = Rows(*editor->lvEngines);

        if (edit) {
            // Edit needs a selected row; without one the editor shows a message instead of the
            // dialog, and the answer registered below would never run.
            SelectRow(*editor->lvEngines, 0);
        }
        auto answered = AnswerNextModal<TfrmEngineEdit>(owner_, Fill(title, before, "&after"));
        QTest::mouseClick(edit ? editor->btnEdit : editor->btnAdd, Qt::LeftButton);
        QVERIFY(*answered);

        // An accepted edit replaces row 0, an accepted add appends a row at the end, and a refused
        // one leaves the snapshot as the expected list.
        QList<QStringList> expected = before0;
        if (accepted) {
            const QStringList row{title, before, "&after"};
            if (edit) {
                expected[0] = row;
            } else {
                expected << row;
            }
            QVERIFY(recorder_.messages.isEmpty());
        } else {
            // Comparing with a one-element list also checks that the message appeared only once,
            // even when both fields are empty.
            QCOMPARE(recorder_.messages, QStringList{kMissingFields});
            QCOMPARE(recorder_.messageCaptions, QStringList{kAppTitle});
        }
        QCOMPARE(Rows(*editor->lvEngines), expected);
    }

    // Relies on a freshly opened editor having no selected row, as deleteAllThenOkEmptiesFile does
    // for its first click.
    void editWithoutSelectionAsks() {
        TfrmVestrelEngineEditor* editor = OpenWritten(kEngineFile);

        // Neither the button nor a double click on an empty spot opens the engine dialog.
        VerifyEditAsksForARow<TfrmEngineEdit>(owner_, editor->btnEdit, *editor->lvEngines,
                                              recorder_, kNoSelection, kAppTitle);
    }

    void engineDialogClosesOnlyByItsButtons() {
        // Built directly instead of through the editor, so only the dialog's own behaviour counts.
        // It lives on the stack and is destroyed before its parent, which then no longer has it as
        // a child to delete.
        TfrmEngineEdit dialog(owner_);
        QCOMPARE(dialog.windowTitle(), QString("Edit Engine"));
        QCOMPARE(dialog.width(), 277);
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        // Qt makes push buttons in a dialog autoDefault unless told otherwise, and Enter would
        // then press one of them. Both flags must be off for Enter in a text field to leave the
        // dialog open.
        QVERIFY(!dialog.btnOK->isDefault() && !dialog.btnOK->autoDefault());
        QVERIFY(!dialog.btnCancel->isDefault() && !dialog.btnCancel->autoDefault());

        // open() shows the dialog and returns at once, so the checks below can run against a
        // visible window; exec() would block here.
        dialog.open();
        QVERIFY(dialog.btnOK->x() < dialog.btnCancel->x());
        dialog.txtEngineTitle->setFocus();
        VerifyClosesOnlyByItsButtons(
            dialog, {dialog.txtEngineTitle, dialog.txtAfter, dialog.btnOK, &dialog});
    }

    void closeBoxOnItemDialogCancels() {
        TfrmVestrelEngineEditor* editor = OpenWritten(kEngineFile);

        // Filled in, then closed through the close box: nothing is added.
        auto closed = AnswerNextModal<TfrmEngineEdit>(owner_, [](TfrmEngineEdit& dialog) {
            dialog.txtEngineTitle->setText("Closed");
            dialog.txtBefore->setText("http://c/");
            QVERIFY(dialog.close());
        });
        QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
        QVERIFY(*closed);
        QCOMPARE(editor->lvEngines->rowCount(), 2);

        // Edit likewise leaves the row.
        SelectRow(*editor->lvEngines, 0);
        auto closedEdit = AnswerNextModal<TfrmEngineEdit>(owner_, [](TfrmEngineEdit& dialog) {
            dialog.txtEngineTitle->setText("Closed");
            QVERIFY(dialog.close());
        });
        QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        QVERIFY(*closedEdit);
        // The title was changed in the dialog before it was closed, so finding "Alpha" still in
        // the cell shows that edits reach the list only through OK.
        QCOMPARE(editor->lvEngines->item(0, 0)->text(), QString("Alpha"));
        QVERIFY(recorder_.messages.isEmpty());
    }

    void deleteAllThenOkEmptiesFile() {
        const std::string path = ListPath();
        TfrmVestrelEngineEditor* editor = OpenWritten(kEngineFile);

        // Without a selection Delete does nothing.
        QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
        QCOMPARE(editor->lvEngines->rowCount(), 2);

        SelectRow(*editor->lvEngines, 0);
        QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
        QCOMPARE(Rows(*editor->lvEngines).first().first(), QString("Beta"));
        // Deleting Alpha moved Beta up to row 0. The row is selected again explicitly, so the test
        // does not depend on what is selected after a deletion.
        SelectRow(*editor->lvEngines, 0);
        QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
        QCOMPARE(editor->lvEngines->rowCount(), 0);
        QVERIFY(recorder_.messages.isEmpty());

        QTest::mouseClick(editor->Button4, Qt::LeftButton);
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        // Tells an emptied file from a removed one: saving an empty list must leave a file of zero
        // bytes in place.
        QVERIFY(std::filesystem::exists(path));
        QCOMPARE(ReadFile(path), std::string());
    }

    // Every change followed by Cancel (or the close box) leaves the file as it was.
    void cancelDiscardsChanges_data() { AddCancelCases(); }

    void cancelDiscardsChanges() {
        QFETCH(QString, change);
        QFETCH(bool, closeBox);
        const std::string path = ListPath();
        TfrmVestrelEngineEditor* editor = OpenWritten(kEngineFile);
        const int rows = editor->lvEngines->rowCount();

        if (change == "delete") {
            SelectRow(*editor->lvEngines, 0);
            QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
            // The change has to show in the list first; otherwise an unchanged file after Cancel
            // would prove nothing.
            QCOMPARE(editor->lvEngines->rowCount(), rows - 1);
        } else {
            if (change == "edit") {
                SelectRow(*editor->lvEngines, 0);
            }
            auto answered = AnswerNextModal<TfrmEngineEdit>(owner_, Fill("T", "http://t/", "a"));
            QTest::mouseClick(change == "edit" ? editor->btnEdit : editor->btnAdd, Qt::LeftButton);
            QVERIFY(*answered);
            // Looks for the new row anywhere in the list, which fits both the replaced row 0 of an
            // edit and the appended row of an add.
            QVERIFY(Rows(*editor->lvEngines).contains(QStringList{"T", "http://t/", "a"}));
        }

        CancelEditor(*editor, editor->btnCancel, closeBox);
        // Compares the whole file, including Gamma's line. Any save would have dropped that line,
        // so even a rewrite of unchanged rows would be caught.
        QCOMPARE(ReadFile(path), kEngineFile);
    }

    // Pins down how lines are read: fewer than three fields or a blank line give no row, fields
    // after the third are dropped, and a bare line feed or a missing final line end is accepted.
    void shortAndLongLines() {
        const std::string path = ListPath();
        TfrmVestrelEngineEditor* editor = OpenWritten("Two,http://two.example/\r\n"
                                                      "Four,http://f.example/,after,extra\r\n"
                                                      "\r\n"
                                                      "Five,http://v.example/,x,y,z\n"
                                                      "Last,http://l.example/,@");
        QCOMPARE(Rows(*editor->lvEngines),
                 (QList<QStringList>{{"Four", "http://f.example/", "after"},
                                     {"Five", "http://v.example/", "x"},
                                     {"Last", "http://l.example/", "@"}}));

        QTest::mouseClick(editor->Button4, Qt::LeftButton);
        QCOMPARE(ReadFile(path), std::string("Four,http://f.example/,after\r\n"
                                             "Five,http://v.example/,x\r\n"
                                             "Last,http://l.example/,@\r\n"));
    }

    void missingFileOpensEmptyAndOkCreatesIt() {
        const std::string path = ListPath();
        TfrmVestrelEngineEditor* editor = Open(path);
        // A missing list file is reported but does not stop the editor, which goes on with an
        // empty list.
        QCOMPARE(recorder_.errors,
                 QStringList{QString::fromStdString("Cannot open file " + path + ".")});
        QCOMPARE(recorder_.errorCaptions, QStringList{kAppTitle});
        QCOMPARE(editor->lvEngines->rowCount(), 0);
        QVERIFY(editor->isVisible());

        auto answered =
            AnswerNextModal<TfrmEngineEdit>(owner_, Fill("New", "http://n.example/", ""));
        QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
        QVERIFY(*answered);
        QTest::mouseClick(editor->Button4, Qt::LeftButton);
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        QCOMPARE(ReadFile(path), std::string("New,http://n.example/,@\r\n"));
        // Still the one error from opening, so creating the file on OK raised none.
        QCOMPARE(recorder_.errors.size(), 1);
    }

    void unwritableFileReportedAndEditorStillAccepts() {
        const std::string path = ListPath();
        TfrmVestrelEngineEditor* editor = OpenWritten(kEngineFile);
        MakeUnwritable(path);
        // A folder in the list's place is a change since the editor read it: told to write all
        // the same, the editor reports why it cannot.
        recorder_.changedAnswers = {ChangedListAnswer::Overwrite};

        // Set up before the click so that it sees the signal. It must fire exactly once and carry
        // Accepted: a failed write is reported, yet the editor closes as it does after a
        // successful one.
        QSignalSpy finished(editor, &QDialog::finished);
        QTest::mouseClick(editor->Button4, Qt::LeftButton);
        QCOMPARE(recorder_.changedQuestions.size(), 1);
        QCOMPARE(recorder_.errors,
                 QStringList{QString::fromStdString("Cannot create file " + path + ".")});
        QCOMPARE(recorder_.errorCaptions, QStringList{kAppTitle});
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QVERIFY(!editor->isVisible());
        // The failed save left the folder where it was instead of replacing it with a file.
        QVERIFY(std::filesystem::is_directory(path));
    }

    // Bytes that are not UTF-8, text of the block that stands for them, and a before text longer
    // than a line edit holds by default go through the editor and its dialog unchanged: rows
    // nobody touched, and rows edited through the dialog with their fields left as shown.
    void eightBitTextSurvivesTheEditor() {
        const std::string path = ListPath();
        // 21 characters, 40000 times "q" and "=" make 40022, more than the 32767 that a QLineEdit
        // holds unless its maximum length is raised.
        const std::string longBefore = "http://long.example/?" + std::string(40000, 'q') + "=";
        const std::string file = "Caf\xe9,http://c.example/?q=,&l=\xe9\r\n"
                                 "R\xc3\xa9sum\xc3\xa9,http://r.example/\xff?q=,@\r\n"
                                 "Block \xee\xbe\x80\xee\xbf\xbf,http://b.example/,\xc0\xaf\r\n"
                                 "Long," +
                                 longBefore + ",@\r\n";
        TfrmVestrelEngineEditor* editor = OpenWritten(file);
        QCOMPARE(editor->lvEngines->rowCount(), 4);
        // The stray byte 0xE9 is shown as the character 0xEF00 + 0xE9 = 0xEFE9, which lets saving
        // find the byte again.
        QCOMPARE(editor->lvEngines->item(0, 0)->text(), QString("Caf") + QChar(0xEFE9));
        QCOMPARE(editor->lvEngines->item(1, 0)->text(), QString::fromUtf8("R\xc3\xa9sum\xc3\xa9"));

        // Each row through the dialog, every field left as the dialog shows it.
        for (int row = 0; row < 4; ++row) {
            SelectRow(*editor->lvEngines, row);
            QStringList shown;
            auto answered =
                AnswerNextModal<TfrmEngineEdit>(owner_, [&shown](TfrmEngineEdit& dialog) {
                    shown << dialog.txtEngineTitle->text() << dialog.txtBefore->text()
                          << dialog.txtAfter->text();
                    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
                });
            QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
            QVERIFY(*answered);
            // The rows are read again after OK, so this checks both that the dialog showed the
            // row's texts and that accepting them changed nothing.
            QCOMPARE(shown, Rows(*editor->lvEngines)[row]);
        }
        // The text is plain ASCII, so characters and bytes both count 40022; a cut in the dialog
        // would leave fewer. The cast is there because QCOMPARE wants the same type on both sides.
        QCOMPARE(editor->lvEngines->item(3, 1)->text().size(), qsizetype(longBefore.size()));

        QTest::mouseClick(editor->Button4, Qt::LeftButton);
        QCOMPARE(ReadFile(path), file);
        QVERIFY(recorder_.errors.isEmpty());
    }

    // The rule field sits below the three others, with its own mnemonic; the dialog keeps its
    // width and grows to fit.
    void engineDialogHasARuleField() {
        TfrmEngineEdit dialog(owner_);
        dialog.open();
        QLineEdit* rule = dialog.findChild<QLineEdit*>("txtRule");
        QVERIFY(rule);
        QCOMPARE(rule, dialog.txtRule);
        QVERIFY(rule->y() > dialog.txtAfter->y());
        // The field's lower edge must not reach past the top of the OK button, so the added field
        // cannot overlap it.
        QVERIFY(rule->y() + rule->height() <= dialog.btnOK->y());
        QCOMPARE(dialog.width(), 277);
        QVERIFY(dialog.height() >= 144);
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        // The label is found through its buddy, the widget that receives the focus when the
        // label's mnemonic is pressed. This checks the link between them as well as the text.
        QLabel* label = nullptr;
        for (QLabel* candidate : dialog.findChildren<QLabel*>()) {
            if (candidate->buddy() == rule) {
                label = candidate;
            }
        }
        QVERIFY(label);
        QCOMPARE(label->text(), QString("&Results Rule"));
        QVERIFY(rule->text().isEmpty());
    }

    // Rules come from profiles.lst beside the list file, go through the dialog with their row,
    // and OK writes them for the rows' titles, leaving other lines as they were.
    void rulesTravelWithTheirRows() {
        const std::string path = ListPath();
        const std::string profiles = File("profiles.lst");
        WriteFile(path, kEngineFile);
        // Each line is an engine title and its rule. "Other" has no engine in the list, so its
        // line has to survive the save untouched.
        WriteFile(profiles, "Alpha,.r\r\nOther,a.x\r\nBeta,a[data-pos]\r\n");
        // Both files must exist before this point, because the rules are read when the editor
        // opens.
        TfrmVestrelEngineEditor* editor = Open(path);
        QVERIFY(recorder_.errors.isEmpty());

        SelectRow(*editor->lvEngines, 0);
        QString shown;
        auto edited = AnswerNextModal<TfrmEngineEdit>(owner_, [&shown](TfrmEngineEdit& dialog) {
            shown = dialog.txtRule->text();
            // The blanks around the rule stay in the row, as RowRules shows below, and are trimmed
            // only when the profiles file is written.
            dialog.txtRule->setText("  a.title | .b  ");
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        QVERIFY(*edited);
        QCOMPARE(shown, QString(".r"));

        SelectRow(*editor->lvEngines, 1);
        auto cleared = AnswerNextModal<TfrmEngineEdit>(owner_, [](TfrmEngineEdit& dialog) {
            QCOMPARE(dialog.txtRule->text(), QString("a[data-pos]"));
            // An emptied rule counts as no rule: OK then removes Beta's line from the profiles
            // file instead of writing a title with nothing after it.
            dialog.txtRule->clear();
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        QVERIFY(*cleared);

        auto added = AnswerNextModal<TfrmEngineEdit>(owner_, [](TfrmEngineEdit& dialog) {
            QVERIFY(dialog.txtRule->text().isEmpty());
            Fill("New", "http://n.example/?q=", "")(dialog);
        });
        QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
        QVERIFY(*added);
        auto addedWithRule = AnswerNextModal<TfrmEngineEdit>(owner_, [](TfrmEngineEdit& dialog) {
            // The rule has to be typed before Fill runs, because Fill ends by pressing OK.
            dialog.txtRule->setText("<h3> .item ; next ?page=1+1");
            Fill("Ruled", "http://r.example/?q=", "")(dialog);
        });
        QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
        QVERIFY(*addedWithRule);

        // The list holds the three texts only; the rules ride along unseen.
        QCOMPARE(editor->lvEngines->columnCount(), 3);
        // One entry per row in list order, with an empty rule for an engine that has none. Gamma
        // is missing because it never became a row.
        QCOMPARE(editor->RowRules(),
                 (std::vector<EngineProfile>{{"Alpha", "  a.title | .b  "},
                                             {"Beta", ""},
                                             {"New", ""},
                                             {"Ruled", "<h3> .item ; next ?page=1+1"}}));
        QTest::mouseClick(editor->Button4, Qt::LeftButton);
        // Alpha's line is updated in place, Other keeps its position, Beta's line is gone, New
        // gets no line because its rule is empty, and Ruled is appended at the end.
        QCOMPARE(ReadFile(profiles), std::string("Alpha,a.title | .b\r\nOther,a.x\r\n"
                                                 "Ruled,<h3> .item ; next ?page=1+1\r\n"));
        QVERIFY(recorder_.errors.isEmpty());

        TfrmVestrelEngineEditor* again = Open(path);
        QCOMPARE(again->RowRules().back(), (EngineProfile{"Ruled", "<h3> .item ; next ?page=1+1"}));
    }

    // A renamed engine takes its rule to its new title, a deleted one takes it away.
    void renamedAndDeletedEnginesTakeTheirRules() {
        const std::string path = ListPath();
        const std::string profiles = File("profiles.lst");
        WriteFile(path, kEngineFile);
        WriteFile(profiles, "Alpha,.r\r\nBeta,.s\r\nOther,a.x\r\n");
        TfrmVestrelEngineEditor* editor = Open(path);

        SelectRow(*editor->lvEngines, 0);
        // Only the title is changed, so the rule submitted is the one the dialog loaded for Alpha.
        auto renamed = AnswerNextModal<TfrmEngineEdit>(owner_, [](TfrmEngineEdit& dialog) {
            dialog.txtEngineTitle->setText("Alpha 2");
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        QVERIFY(*renamed);
        SelectRow(*editor->lvEngines, 1);
        QTest::mouseClick(editor->btnDelete, Qt::LeftButton);

        QTest::mouseClick(editor->Button4, Qt::LeftButton);
        // A new title means a new line at the end: "Alpha,.r" disappears from the front and "Alpha
        // 2,.r" follows Other. Beta's line went with its row, while Other stays although no engine
        // has that title.
        QCOMPARE(ReadFile(profiles), std::string("Other,a.x\r\nAlpha 2,.r\r\n"));
    }

    // A rule that is no rule is refused with what is wrong with it; the list stays as it was.
    void unreadableRuleRefused_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        // In ".ok b_algo" the first condition is readable, and the message names only the second.
        const QString condition =
            "The rule condition \"b_algo\" is none of a.CLASS, "
            "a[ATTRIBUTE], .CLASS, <TAG> and a<TAG>, with or without \"!\" in "
            "front";
        // The second kind of refusal concerns what follows ";", and it quotes the whole part, "nxt
        // a.y", not just its first word.
        const QString next = "After \";\" a rule line holds \"next\" and the next-page rule "
                             "or \"block\" and the result block, not \"nxt a.y\"";
        QTest::newRow("add") << false << ".ok b_algo" << condition;
        QTest::newRow("edit") << true << ".ok b_algo" << condition;
        QTest::newRow("add next") << false << "a.x ; nxt a.y" << next;
        QTest::newRow("edit next") << true << "a.x ; nxt a.y" << next;
    }

    void unreadableRuleRefused() {
        QFETCH(bool, edit);
        QFETCH(QString, rule);
        QFETCH(QString, message);
        TfrmVestrelEngineEditor* editor = OpenWritten(kEngineFile);
        const QList<QStringList> before = Rows(*editor->lvEngines);
        // Rules are not visible in the table, so they need a snapshot of their own; comparing the
        // rows alone would miss a rule that was taken over in spite of the refusal.
        const std::vector<EngineProfile> rulesBefore = editor->RowRules();

        if (edit) {
            SelectRow(*editor->lvEngines, 0);
        }
        auto answered = AnswerNextModal<TfrmEngineEdit>(owner_, [&rule](TfrmEngineEdit& dialog) {
            // The rule goes in before Fill presses OK. The other fields are all filled, so the
            // rule is the only thing left to object to.
            dialog.txtRule->setText(rule);
            Fill("T", "http://t/", "a")(dialog);
        });
        QTest::mouseClick(edit ? editor->btnEdit : editor->btnAdd, Qt::LeftButton);
        QVERIFY(*answered);
        QCOMPARE(recorder_.messages, QStringList{message});
        QCOMPARE(recorder_.messageCaptions, QStringList{kAppTitle});
        QCOMPARE(Rows(*editor->lvEngines), before);
        QCOMPARE(editor->RowRules(), rulesBefore);
    }

    void cancelLeavesTheRulesAlone() {
        const std::string path = ListPath();
        const std::string profiles = File("profiles.lst");
        WriteFile(path, kEngineFile);
        // The bare line feed is deliberate: the editor writes CR LF, so even a rewrite with the
        // same rule would change the bytes compared at the end.
        WriteFile(profiles, "Alpha,.r\n");
        TfrmVestrelEngineEditor* editor = Open(path);
        SelectRow(*editor->lvEngines, 0);
        auto answered = AnswerNextModal<TfrmEngineEdit>(owner_, [](TfrmEngineEdit& dialog) {
            dialog.txtRule->setText(".changed");
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(editor->btnEdit, Qt::LeftButton);
        QVERIFY(*answered);
        QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
        QCOMPARE(ReadFile(profiles), std::string("Alpha,.r\n"));
    }

    // A profiles file that cannot be read or written is reported at opening and at OK; the
    // engines are edited and saved all the same.
    void unusableProfilesReported() {
        const std::string path = ListPath();
        const std::string profiles = File("profiles.lst");
        WriteFile(path, kEngineFile);
        // A folder under the file's name makes both opening and writing fail, while the engine
        // list beside it stays usable.
        std::filesystem::create_directory(profiles);
        TfrmVestrelEngineEditor* editor = Open(path);
        QCOMPARE(recorder_.errors,
                 QStringList{QString::fromStdString("Cannot open file " + profiles + ".")});
        QCOMPARE(editor->lvEngines->rowCount(), 2);

        SelectRow(*editor->lvEngines, 0);
        QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
        QSignalSpy finished(editor, &QDialog::finished);
        QTest::mouseClick(editor->Button4, Qt::LeftButton);
        QCOMPARE(recorder_.errors.size(), 2);
        // Only the start of the message and the path in it are checked, which leaves the exact
        // wording of the write error open.
        QVERIFY(recorder_.errors.last().startsWith("Cannot"));
        QVERIFY(recorder_.errors.last().contains(QString::fromStdString(profiles)));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        // Alpha is gone from the file, so the engine list was saved although the rules could not
        // be.
        QCOMPARE(ReadFile(path), std::string("Beta,http://b.example/s?p=,@\r\n"));
    }

    // The last character decides: one that sorts after "." gets a full stop added. "a," ends in
    // 0x2C, below the 0x2E of ".", and stays; "/x/" ends in 0x2F and becomes "/x/."; a text
    // already ending in "." is left alone, and so is an empty one.
    void errorTextFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        const QList<std::pair<const char*, std::pair<QString, QString>>> cases{
            {"letter", {"Cannot open file /x/y", "Cannot open file /x/y."}},
            {"full stop", {"Done.", "Done."}},
            {"comma sorts before the full stop", {"a,", "a,"}},
            {"slash sorts after it", {"/x/", "/x/."}},
            {"empty", {"", ""}}};
        for (const auto& [name, texts] : cases) {
            QTest::newRow(name) << texts.first << texts.second;
        }
    }

    void errorTextFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBoxText(message.toStdString()), shown);
    }

    // An engine the command line imports while the editor is open is not written over: OK asks,
    // and Reload shows the list as it now stands.
    void aChangeByTheCommandLineIsNotLostWithoutAQuestion() {
        const std::string path = ListPath();
        WriteFile(path, kEngineFile);
        WriteFile(File("more.vsri"), "Delta,http://d.example/?q=,@\r\n");
        recorder_.changedAnswers = {ChangedListAnswer::Reload};
        TfrmVestrelEngineEditor* editor = Open(path);
        // Runs after the editor has read the list, so the file on disk now differs from what the
        // editor loaded. Importing before Open would leave nothing to ask about.
        const ProcessOutcome imported = RunProcess(
            VESTREL_CLI_PATH, {"-q", "--engines", path, "engines", "import", File("more.vsri")});
        QCOMPARE(imported.exitCode, 0);

        QTest::mouseClick(editor->Button4, Qt::LeftButton);
        QCOMPARE(recorder_.changedQuestions,
                 QStringList{"The engine list was changed by another program."});
        // Reload does not complete the OK: the editor stays open so that the user can look at the
        // new list, and a second click is needed to save and close.
        QVERIFY(editor->isVisible());
        // Gamma's line has two fields: the editor shows it neither before nor after.
        QCOMPARE(Rows(*editor->lvEngines).size(), 3);
        QCOMPARE(Rows(*editor->lvEngines).last().first(), QString("Delta"));
        QTest::mouseClick(editor->Button4, Qt::LeftButton);
        QVERIFY(!editor->isVisible());
        QCOMPARE(LoadEngineList(path), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
    }

    // A field on two lines would make two lines of the list: the editor refuses it.
    void aFieldWithALineBreakIsRefused() {
        TfrmVestrelEngineEditor* editor = OpenWritten(kEngineFile);
        const auto before = Rows(*editor->lvEngines);
        // The first try has a line feed in the title, the second a carriage return in the before
        // text, so both characters and two different fields are covered.
        AnswerNextModal<TfrmEngineEdit>(editor, Fill("Two\nlines", "http://t.example/?q=", ""));
        QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
        AnswerNextModal<TfrmEngineEdit>(editor, Fill("Title", "http://t.example/\r?q=", ""));
        QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
        // QStringList(2, text) holds the same text twice, one for each refused dialog. This also
        // shows that both dialogs were answered, which is why the flags from AnswerNextModal are
        // not kept.
        QCOMPARE(recorder_.messages, QStringList(2, "An engine field cannot hold a line break"));
        QCOMPARE(Rows(*editor->lvEngines), before);
    }
};

int main(int argc, char* argv[]) {
    // The moc include after main is required because the Q_OBJECT class is defined in this source
    // file; without it the class's meta-object code would be missing at link time.
    return vestrel::test::RunGuiTest<EngineEditorTest>(argc, argv);
}

#include "engine_editor_gui_test.moc"
