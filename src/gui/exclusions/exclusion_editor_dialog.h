// The exclusion list editor: the entries of the exclusion file, with Add, Edit, Delete, OK.
#pragma once

#include "common/file_stamp.h"
#include "gui/common/editor_support_dialog.h"

#include <QDialog>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

namespace vestrel {

class TfrmExcludeLink;

// Works on its own copy of the entries, the rows of lvLinks; only OK writes the file. The owner
// runs it modally (exec) and need not look at how it closed: on a file that is there but could
// not be read it reports the failure, does not open, and never writes the file. Failures of the
// file and messages to the user go through the reporter; nothing escapes the dialog.
class TfrmExEdit : public QDialog {
    Q_OBJECT

public:
    // Reads the exclusion file at once (FormCreate).
    TfrmExEdit(std::string exclusionPath, DialogReporter reporter, QWidget* owner);

    void FormCreate();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnOKClick();

    // The entries as they stand, top to bottom.
    std::vector<std::string> Entries() const;
    // True when the file is there but could not be read: exec returns Rejected at once.
    bool Refused() const { return refused_; }

    QTableWidget* lvLinks;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // Cancel, Escape and the close box: changes made since the list was read are thrown away
    // only once the user agrees.
    void reject() override;
public slots:
    int exec() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False, with the message shown, when the entry holds a line break.
    bool OneLine(const TfrmExcludeLink& dialog);

    std::string exclusionPath_;
    DialogReporter reporter_;
    std::vector<std::string> read_; // as read from the file
    FileStamp seen_;                // the file as it stood when it was read
    bool refused_ = false;
};

} // namespace vestrel
