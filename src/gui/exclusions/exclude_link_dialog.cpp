#include "gui/exclusions/exclude_link_dialog.h"

#include "gui/common/text_bytes.h"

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

    auto* column = new QVBoxLayout(this);
    // The platform's own margins and spacing: the dialog is small, its edges should breathe.
    auto* label = new QLabel("&Link To Exclude From Searches", this);
    txtLink = new QLineEdit(this);
    txtLink->setObjectName("txtLink");
    txtLink->setMaxLength(kFieldMaxLength);
    label->setBuddy(txtLink);
    column->addWidget(label);
    column->addWidget(txtLink);

    btnOk = MakeDialogButton(this, "btnOk", "&OK");
    btnCancel = MakeDialogButton(this, "btnCancel", "&Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    column->addStretch();
    column->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Sized to its contents: the design size, or larger where the platform's font, margins or
    // scale need it.
    const QSize least = column->minimumSize();
    setFixedSize(std::max(kWidth, least.width()), std::max(kHeight, least.height()));
}

} // namespace vestrel
