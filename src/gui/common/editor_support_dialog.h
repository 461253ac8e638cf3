// What the list editors share: how they report to their owner, their list style, their buttons.
#pragma once

#include "common/file_stamp.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QKeyEvent;
class QPushButton;
class QTableWidget;
class QWidget;

namespace vestrel {

// What to do with a list that another program changed since the editor read it.
enum class ChangedListAnswer { Reload, Overwrite, Cancel };

// How an editor shows a message or a failure. The owner decides what a box looks like (tests
// record instead of showing); every box is captioned with AppTitle and has one OK button.
struct DialogReporter {
    using Show = std::function<void(QWidget* parent, const QString& caption, const QString& text)>;

    QString AppTitle; // the application title of the moment
    Show ShowMessage; // a message to the user: no icon
    Show ShowError;   // a failure, its text already ending in a full stop: error icon
    // Asks whether the editor's changes may be thrown away (true: discard). Empty: they are
    // thrown away without a question.
    std::function<bool(QWidget* parent, const QString& caption, const QString& text)>
        ConfirmDiscard;
    // Asks what to do on OK when the list changed on disk since the editor read it. Empty: the
    // editor's list is written over it.
    std::function<ChangedListAnswer(QWidget* parent, const QString& caption, const QString& text)>
        AskListChanged;
};

// Reports through message boxes, captioned with the given application title.
DialogReporter MessageBoxReporter(const QString& appTitle);

// The error box's text for a failure message, for the editors and the main window alike: a full
// stop is appended when the code of the last character (as an unsigned byte) is greater than
// that of ".".
QString ErrorBoxText(const std::string& message);

// Asks the reporter whether the changes may go; true when there is nobody to ask.
bool ReportConfirmDiscard(const DialogReporter& reporter, QWidget* parent, const QString& text);

// Asks with a warning box: Discard or Cancel. True for Discard.
bool AskDiscardBox(QWidget* parent, const QString& caption, const QString& text);

// Asks the reporter what to do with a list that changed since the editor read it; Overwrite
// when there is nobody to ask.
ChangedListAnswer ReportListChanged(const DialogReporter& reporter, QWidget* parent,
                                    const QString& text);
// Asks with a warning box: Reload, Overwrite or Cancel; closing the box is Cancel.
ChangedListAnswer AskListChangedBox(QWidget* parent, const QString& caption, const QString& text);

// What an editor does after its OK tried to save.
enum class EditorSave {
    Close,  // saved, or the failure was reported: the editor closes
    Reload, // the user wants the list as it is on disk now: the editor reads it again
    Stay,   // the user cancelled: the editor stays open as it is
};

// An editor's save of the list it read when the file stood as `seen`: `write` runs under the
// list's lock. A file that another program changed since is not written over without asking
// the reporter (`changedText`); a failure is reported.
EditorSave SaveEditedList(const DialogReporter& reporter, QWidget* parent, const std::string& path,
                          const FileStamp& seen, const QString& changedText,
                          const std::function<void()>& write);
// Whether a list file the editor could not read is there all the same (too large, unreadable, a
// folder): the editor then must not open, as its OK would replace that file with a list the user
// never saw. A missing file is not there: the editor opens empty and OK creates it.
bool ListFileIsThere(const std::string& path);

// Shows a message to the user through the reporter.
void ReportMessage(const DialogReporter& reporter, QWidget* parent, const QString& text);
// Shows a failure message through the reporter, as the error box shows it.
void ReportError(const DialogReporter& reporter, QWidget* parent, const std::string& message);

// The editors' button row: 25 pixels high along the bottom, the given buttons on the left and
// on the right.
QWidget* MakeButtonRow(QWidget* parent, const QList<QPushButton*>& left,
                       const QList<QPushButton*>& right);

// The editors' report list: no border, grid lines, whole-row selection, one selected row, no
// in-place editing; the given column titles and pixel widths.
void StyleReportList(QTableWidget& list, const QStringList& titles, const QList<int>& widths);

// Appends a row of texts to a report list and returns its index.
int AppendReportRow(QTableWidget& list, const QStringList& texts);
// The selected row of a report list, or -1 when none is selected.
int SelectedReportRow(const QTableWidget& list);

// A dialog button that Enter never presses: the editors and their item dialogs have no default
// button, so Enter in a field or in the list closes nothing.
QPushButton* MakeDialogButton(QWidget* parent, const char* objectName, const QString& text);

// A dialog that edits one item for its caller: it has no default and no cancel button, so
// neither Enter nor Escape closes it; the close box counts as Cancel.
class ItemDialog : public QDialog {
    Q_OBJECT

public:
    explicit ItemDialog(QWidget* owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vestrel
