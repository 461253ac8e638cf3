#include "gui/exclusions/exclusion_editor_dialog.h"

#include "common/line_file.h"
#include "exclusions/exclusion_file.h"
#include "gui/common/text_bytes.h"
#include "gui/exclusions/exclude_link_dialog.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace vestrel {

namespace {

constexpr int kWidth = 485;
constexpr int kHeight = 419;

const QString kNoSelection = "Please select Link First";
const QString kChangedText = "The exclusion list was changed by another program.";

} // namespace

TfrmExEdit::TfrmExEdit(std::string exclusionPath, DialogReporter reporter, QWidget* owner)
    : QDialog(owner), exclusionPath_(std::move(exclusionPath)), reporter_(std::move(reporter)) {
    setObjectName("frmExEdit");
    setWindowTitle("Exclusion List Editor");

    lvLinks = new QTableWidget(this);
    lvLinks->setObjectName("lvLinks");
    StyleReportList(*lvLinks, {"Link"}, {455});
    lvLinks->viewport()->installEventFilter(this);

    btnAdd = MakeDialogButton(this, "btnAdd", "&Add");
    btnEdit = MakeDialogButton(this, "btnEdit", "&Edit");
    btnDelete = MakeDialogButton(this, "btnDelete", "&Delete");
    btnOK = MakeDialogButton(this, "btnOK", "&OK");
    btnCancel = MakeDialogButton(this, "btnCancel", "&Cancel");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(lvLinks);
    column->addWidget(MakeButtonRow(this, {btnAdd, btnEdit, btnDelete}, {btnOK, btnCancel}));
    setFixedSize(kWidth, kHeight);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmExEdit::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmExEdit::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmExEdit::btnDeleteClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmExEdit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

void TfrmExEdit::FormCreate() {
    lvLinks->setRowCount(0);
    refused_ = false;
    // Taken before the read: a change made while it reads shows on OK.
    seen_ = StampOf(exclusionPath_);
    // A missing file is reported, and the editor opens empty; its OK then creates the file. A
    // file that is there but cannot be read is reported and left alone: the editor does not
    // open.
    try {
        for (const std::string& entry : LoadExclusions(exclusionPath_)) {
            AppendReportRow(*lvLinks, {ToQString(entry)});
        }
    } catch (const std::exception& failure) {
        lvLinks->setRowCount(0);
        refused_ = ListFileIsThere(exclusionPath_);
        ReportError(reporter_, this, failure.what());
    }
    read_ = Entries();
}

int TfrmExEdit::exec() {
    if (refused_) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

bool TfrmExEdit::OneLine(const TfrmExcludeLink& dialog) {
    if (!HasLineBreak(ToBytes(dialog.txtLink->text()))) {
        return true;
    }
    ReportMessage(reporter_, this, kEntryLineBreak);
    return false;
}

void TfrmExEdit::btnAddClick() {
    TfrmExcludeLink dialog(this);
    if (dialog.exec() == QDialog::Accepted && OneLine(dialog)) {
        // Not validated otherwise: an empty entry and a repeated one are added like any other.
        AppendReportRow(*lvLinks, {dialog.txtLink->text()});
    }
}

void TfrmExEdit::btnEditClick() {
    const int row = SelectedReportRow(*lvLinks);
    if (row < 0) {
        ReportMessage(reporter_, this, kNoSelection);
        return;
    }
    TfrmExcludeLink dialog(this);
    dialog.txtLink->setText(lvLinks->item(row, 0)->text());
    if (dialog.exec() == QDialog::Accepted && OneLine(dialog)) {
        lvLinks->item(row, 0)->setText(dialog.txtLink->text());
    }
}

void TfrmExEdit::btnDeleteClick() {
    const int row = SelectedReportRow(*lvLinks);
    if (row >= 0) {
        lvLinks->removeRow(row);
    }
}

void TfrmExEdit::btnOKClick() {
    if (refused_) {
        done(QDialog::Rejected); // shown all the same: the file it could not read stays
        return;
    }
    setResult(QDialog::Accepted);
    // A file that cannot be written is reported; the editor still closes. A file that another
    // program changed since the editor read it is not written over without a question.
    const EditorSave saved = SaveEditedList(reporter_, this, exclusionPath_, seen_, kChangedText,
                                            [this] { SaveExclusions(exclusionPath_, Entries()); });
    if (saved == EditorSave::Reload) {
        FormCreate();
    }
    if (saved != EditorSave::Close) {
        return;
    }
    done(QDialog::Accepted);
}

std::vector<std::string> TfrmExEdit::Entries() const {
    std::vector<std::string> entries;
    entries.reserve(static_cast<size_t>(lvLinks->rowCount()));
    for (int row = 0; row < lvLinks->rowCount(); ++row) {
        entries.push_back(ToBytes(lvLinks->item(row, 0)->text()));
    }
    return entries;
}

bool TfrmExEdit::eventFilter(QObject* watched, QEvent* event) {
    // A double click anywhere on the list edits, on an empty spot too (which then asks for a
    // selection).
    if (watched == lvLinks->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        btnEditClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmExEdit::reject() {
    if (Entries() != read_ &&
        !ReportConfirmDiscard(reporter_, this,
                              QStringLiteral("Discard the changes to the exclusion list?"))) {
        return;
    }
    QDialog::reject();
}

} // namespace vestrel
