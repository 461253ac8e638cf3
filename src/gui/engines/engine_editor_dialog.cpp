#include "gui/engines/engine_editor_dialog.h"

#include "common/line_file.h"
#include "engines/engine_list.h"
#include "gui/common/text_bytes.h"
#include "gui/engines/engine_edit_dialog.h"
#include "search/paging/next_page_rule.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace vestrel {

namespace {

constexpr int kWidth = 510;
constexpr int kHeight = 373;

const QString kMissingFields = "Must Have Engine Title and Before Phrase Filled In To Add Engine";
const QString kNoSelection = "Please select an engine to edit";
const QString kChangedText = "The engine list was changed by another program.";
const QString kFieldLineBreak = "An engine field cannot hold a line break";

// Where a row keeps its result rule: no column shows it.
constexpr int kRuleRole = Qt::UserRole + 1;

SearchEngine FieldsOf(const TfrmEngineEdit& dialog) {
    return {ToBytes(dialog.txtEngineTitle->text()), ToBytes(dialog.txtBefore->text()),
            ToBytes(dialog.txtAfter->text())};
}

// Blanks count as filled: only the empty text is missing.
bool HasTitleAndBefore(const SearchEngine& engine) {
    return !engine.Title.empty() && !engine.BeforeTerm.empty();
}

// Each field and the rule stand on one line of their files.
bool HoldsALineBreak(const SearchEngine& engine, const std::string& rule) {
    return HasLineBreak(engine.Title) || HasLineBreak(engine.BeforeTerm) ||
           HasLineBreak(engine.AfterTerm) || HasLineBreak(rule);
}

} // namespace

TfrmVestrelEngineEditor::TfrmVestrelEngineEditor(std::string enginePath, DialogReporter reporter,
                                                 QWidget* owner)
    : QDialog(owner), enginePath_(std::move(enginePath)), reporter_(std::move(reporter)) {
    setObjectName("frmVestrelEngineEditor");
    setWindowTitle("Search Engine Editor");

    lvEngines = new QTableWidget(this);
    lvEngines->setObjectName("lvEngines");
    StyleReportList(*lvEngines, {"Title", "Before Term", "After Term"}, {100, 250, 250});
    lvEngines->viewport()->installEventFilter(this);

    btnAdd = MakeDialogButton(this, "btnAdd", "&Add");
    btnEdit = MakeDialogButton(this, "btnEdit", "&Edit");
    btnDelete = MakeDialogButton(this, "btnDelete", "&Delete");
    Button4 = MakeDialogButton(this, "Button4", "&OK");
    btnCancel = MakeDialogButton(this, "btnCancel", "&Cancel");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(lvEngines);
    column->addWidget(MakeButtonRow(this, {btnAdd, btnEdit, btnDelete}, {Button4, btnCancel}));
    setFixedSize(kWidth, kHeight);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmVestrelEngineEditor::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmVestrelEngineEditor::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmVestrelEngineEditor::btnDeleteClick);
    connect(Button4, &QPushButton::clicked, this, &TfrmVestrelEngineEditor::Button4Click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

void TfrmVestrelEngineEditor::FormCreate() {
    lvEngines->setRowCount(0);
    refused_ = false;
    // Taken before the read: a change made while it reads shows on OK.
    seen_ = StampOf(enginePath_);
    openedTitles_.clear();
    // Rules that cannot be read are reported, and the engines open without them.
    std::vector<EngineProfile> profiles;
    try {
        profiles = ReadProfiles(ProfilesPath(enginePath_));
    } catch (const std::exception& failure) {
        ReportError(reporter_, this, failure.what());
    }
    // A missing list is reported, and the editor opens empty; its OK then creates the file. A
    // list that is there but cannot be read is reported and left alone: the editor does not
    // open.
    try {
        for (const SearchEngine& engine : LoadEngines(enginePath_)) {
            AppendRow(engine, RuleTextFor(profiles, engine.Title));
            openedTitles_.push_back(engine.Title);
        }
    } catch (const std::exception& failure) {
        lvEngines->setRowCount(0);
        openedTitles_.clear();
        refused_ = ListFileIsThere(enginePath_);
        ReportError(reporter_, this, failure.what());
    }
    read_ = Rows();
}

int TfrmVestrelEngineEditor::exec() {
    if (refused_) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void TfrmVestrelEngineEditor::btnAddClick() {
    TfrmEngineEdit dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const SearchEngine engine = FieldsOf(dialog);
    const std::string rule = ToBytes(dialog.txtRule->text());
    if (IsAcceptable(engine, rule)) {
        AppendRow(engine, rule);
    }
}

void TfrmVestrelEngineEditor::btnEditClick() {
    const int row = SelectedReportRow(*lvEngines);
    if (row < 0) {
        ReportMessage(reporter_, this, kNoSelection);
        return;
    }
    TfrmEngineEdit dialog(this);
    dialog.txtEngineTitle->setText(lvEngines->item(row, 0)->text());
    dialog.txtBefore->setText(lvEngines->item(row, 1)->text());
    dialog.txtAfter->setText(lvEngines->item(row, 2)->text());
    dialog.txtRule->setText(lvEngines->item(row, 0)->data(kRuleRole).toString());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const SearchEngine engine = FieldsOf(dialog);
    const std::string rule = ToBytes(dialog.txtRule->text());
    if (IsAcceptable(engine, rule)) {
        SetRow(row, engine, rule);
    }
}

void TfrmVestrelEngineEditor::btnDeleteClick() {
    const int row = SelectedReportRow(*lvEngines);
    if (row >= 0) {
        lvEngines->removeRow(row);
    }
}

void TfrmVestrelEngineEditor::Button4Click() {
    if (refused_) {
        done(QDialog::Rejected); // shown all the same: the file it could not read stays
        return;
    }
    setResult(QDialog::Accepted);
    // A list that cannot be written is reported; the editor still closes as accepted. A list
    // that another program changed since the editor read it is not written over without a
    // question.
    const EditorSave saved = SaveEditedList(reporter_, this, enginePath_, seen_, kChangedText,
                                            [this] { SaveEngines(enginePath_, Rows()); });
    if (saved == EditorSave::Reload) {
        FormCreate();
    }
    if (saved != EditorSave::Close) {
        return;
    }
    try {
        SaveRules();
    } catch (const std::exception& failure) {
        ReportError(reporter_, this, failure.what());
    }
    done(QDialog::Accepted);
}

void TfrmVestrelEngineEditor::SaveRules() {
    // Every title the editor opened with or holds now gets its row's rule; a title no row holds
    // any more loses its rule. Lines of other titles stay as they are.
    std::vector<EngineProfile> rules;
    for (const std::string& title : openedTitles_) {
        rules.push_back({title, ""});
    }
    for (const EngineProfile& rule : RowRules()) {
        rules.push_back(rule);
    }
    SaveProfiles(ProfilesPath(enginePath_), rules);
}

bool TfrmVestrelEngineEditor::IsAcceptable(const SearchEngine& engine, const std::string& rule) {
    if (!HasTitleAndBefore(engine)) {
        ReportMessage(reporter_, this, kMissingFields);
        return false;
    }
    if (HoldsALineBreak(engine, rule)) {
        ReportMessage(reporter_, this, kFieldLineBreak);
        return false;
    }
    return IsRuleOrEmpty(rule);
}

bool TfrmVestrelEngineEditor::IsRuleOrEmpty(const std::string& rule) {
    if (rule.find_first_not_of(" \t") == std::string::npos) {
        return true;
    }
    try {
        ParseProfileRules(rule);
        return true;
    } catch (const RuleSyntaxError& problem) {
        ReportMessage(reporter_, this, ToQString(problem.what()));
        return false;
    }
}

std::vector<SearchEngine> TfrmVestrelEngineEditor::Rows() const {
    std::vector<SearchEngine> rows;
    rows.reserve(static_cast<size_t>(lvEngines->rowCount()));
    for (int row = 0; row < lvEngines->rowCount(); ++row) {
        rows.push_back({ToBytes(lvEngines->item(row, 0)->text()),
                        ToBytes(lvEngines->item(row, 1)->text()),
                        ToBytes(lvEngines->item(row, 2)->text())});
    }
    return rows;
}

std::vector<EngineProfile> TfrmVestrelEngineEditor::RowRules() const {
    std::vector<EngineProfile> rules;
    for (int row = 0; row < lvEngines->rowCount(); ++row) {
        const QTableWidgetItem* caption = lvEngines->item(row, 0);
        rules.push_back({ToBytes(caption->text()), ToBytes(caption->data(kRuleRole).toString())});
    }
    return rules;
}

bool TfrmVestrelEngineEditor::eventFilter(QObject* watched, QEvent* event) {
    // A double click anywhere on the list edits, on an empty spot too (which then asks for a
    // selection).
    if (watched == lvEngines->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        btnEditClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmVestrelEngineEditor::AppendRow(const SearchEngine& engine, const std::string& rule) {
    const int row =
        AppendReportRow(*lvEngines, {ToQString(engine.Title), ToQString(engine.BeforeTerm),
                                     ToQString(engine.AfterTerm)});
    lvEngines->item(row, 0)->setData(kRuleRole, ToQString(rule));
}

void TfrmVestrelEngineEditor::SetRow(int row, const SearchEngine& engine, const std::string& rule) {
    lvEngines->item(row, 0)->setData(kRuleRole, ToQString(rule));
    lvEngines->item(row, 0)->setText(ToQString(engine.Title));
    lvEngines->item(row, 1)->setText(ToQString(engine.BeforeTerm));
    lvEngines->item(row, 2)->setText(ToQString(engine.AfterTerm));
}

void TfrmVestrelEngineEditor::reject() {
    if (Rows() != read_ &&
        !ReportConfirmDiscard(reporter_, this,
                              QStringLiteral("Discard the changes to the engine list?"))) {
        return;
    }
    QDialog::reject();
}

} // namespace vestrel
