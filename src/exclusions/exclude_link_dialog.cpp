/*
 * Builds a small fixed-size dialog that asks for one link; it only collects the text, which stays
 * in txtLink for the owner to read after the dialog is accepted.
 */
#include "exclusions/exclude_link_dialog.h"

#include "app/text_bytes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vestrel {

namespace {

constexpr int kWidth = 278;
constexpr int kHeight = 61;

} // namespace

TfrmExcludeLink::TfrmExcludeLink(QWidget* owner) : ItemDialog(owner) {
    setObjectName("frmExcludeLink");
    setWindowTitle("Exclude Link");

    // Passing the dialog makes this its layout; the minimum height is read from it at the end,
    // once all rows are in.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* label = new QLabel("&Link To Exclude From Searches", this);
    txtLink = new QLineEdit(this);
    txtLink->setObjectName("txtLink");
    txtLink->setMaxLength(kFieldMaxLength);
    // The buddy makes the label's Alt+L shortcut move the focus to the field.
    label->setBuddy(txtLink);
    column->addWidget(label);
    column->addWidget(txtLink);

    btnOk = MakeDialogButton(this, "btnOk", "&OK");
    btnCancel = MakeDialogButton(this, "btnCancel", "&Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    // Takes up spare height, keeping the buttons at the bottom edge.
    column->addStretch();
    column->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Sized to its contents: the design size, or taller where the platform's font needs it.
    setFixedSize(kWidth, std::max(kHeight, column->minimumSize().height()));
}

} // namespace vestrel
