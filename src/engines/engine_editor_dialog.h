// The engine list editor: the engines of the editor's list file, with Add, Edit, Delete, OK.
#pragma once

#include "common/search_engine.h"
#include "engines/editor_support_dialog.h"

#include <QDialog>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

namespace vestrel {

// Works on its own copy of the engines, the rows of lvEngines; only OK writes the file. The
// owner runs it modally (exec) and reloads its picker when it closes Accepted. Failures of the
// file and messages to the user go through the reporter; nothing escapes the dialog.
class TfrmVestrelEngineEditor : public QDialog {
    Q_OBJECT

public:
    // Reads the engine list file at once (FormCreate).
    TfrmVestrelEngineEditor(std::string enginePath, DialogReporter reporter, QWidget* owner);

    void FormCreate();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void Button4Click();

    // The rows as they stand, top to bottom.
    std::vector<SearchEngine> Rows() const;

    QTableWidget* lvEngines;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* Button4;
    QPushButton* btnCancel;

    // Cancel, Escape and the close box: changes made since the list was read are thrown away
    // only once the user agrees.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AppendRow(const SearchEngine& engine);
    void SetRow(int row, const SearchEngine& engine);

    std::string enginePath_;
    DialogReporter reporter_;
    std::vector<SearchEngine> read_; // as read from the file
};

} // namespace vestrel
