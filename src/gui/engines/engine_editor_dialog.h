// The engine list editor: the engines of the editor's list file and their result rules, with
// Add, Edit, Delete, OK.
#pragma once

#include "common/file_stamp.h"
#include "common/search_engine.h"
#include "engines/result_profiles.h"
#include "gui/common/editor_support_dialog.h"

#include <QDialog>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

namespace vestrel {

// Works on its own copy of the engines, the rows of lvEngines, each with its result rule (from
// profiles.lst beside the list file); only OK writes the files. The owner runs it modally (exec)
// and reloads its picker when it closes Accepted. On a list file that is there but could not be
// read it reports the failure, does not open, and never writes it. Failures of the files and
// messages to the user go through the reporter; nothing escapes the dialog.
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
    // Each row's title and result rule, top to bottom.
    std::vector<EngineProfile> RowRules() const;
    // True when the file is there but could not be read: exec returns Rejected at once.
    bool Refused() const { return refused_; }

    QTableWidget* lvEngines;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* Button4;
    QPushButton* btnCancel;

    // Cancel, Escape and the close box: changes made since the list was read are thrown away
    // only once the user agrees.
    void reject() override;
public slots:
    int exec() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AppendRow(const SearchEngine& engine, const std::string& rule);
    void SetRow(int row, const SearchEngine& engine, const std::string& rule);
    // The item dialog's engine and rule as a row may take them: false, after telling the user,
    // without a title or before term, with a line break, or with a rule that is no rule.
    bool IsAcceptable(const SearchEngine& engine, const std::string& rule);
    // False, after telling the user, when the rule is not empty and no rule.
    bool IsRuleOrEmpty(const std::string& rule);
    void SaveRules();

    std::string enginePath_;
    DialogReporter reporter_;
    std::vector<SearchEngine> read_; // as read from the file
    FileStamp seen_;                 // the list as it stood when it was read
    // The titles the editor opened with: their rules go with them when they are renamed or
    // deleted.
    std::vector<std::string> openedTitles_;
    bool refused_ = false;
};

} // namespace vestrel
