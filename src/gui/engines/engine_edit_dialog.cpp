#include "gui/engines/engine_edit_dialog.h"

#include "gui/common/text_bytes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vestrel {

namespace {

constexpr int kWidth = 277;
constexpr int kHeight = 144;

QLineEdit* AddField(QWidget* dialog, QVBoxLayout* column, const QString& caption,
                    const char* objectName) {
    auto* label = new QLabel(caption, dialog);
    auto* field = new QLineEdit(dialog);
    field->setObjectName(objectName);
    field->setMaxLength(kFieldMaxLength);
    // A label takes no typing itself; through its buddy the letter after & in the caption, such as
    // E in "&Engine Title", moves the cursor to this field.
    label->setBuddy(field);
    column->addWidget(label);
    column->addWidget(field);
    return field;
}

} // namespace

TfrmEngineEdit::TfrmEngineEdit(QWidget* owner) : ItemDialog(owner) {
    setObjectName("frmEngineEdit");
    setWindowTitle("Edit Engine");

    auto* column = new QVBoxLayout(this);
    // The platform's own margins and spacing: the dialog is small, its edges should breathe.
    txtEngineTitle = AddField(this, column, "&Engine Title", "txtEngineTitle");
    txtBefore = AddField(this, column, "&Before Search Text", "txtBefore");
    txtAfter = AddField(this, column, "&After Search Text", "txtAfter");
    txtRule = AddField(this, column, "&Results Rule", "txtRule");
    txtRule->setPlaceholderText("none: every link");
    txtRule->setToolTip("Which links are results under \"Results only\": up to three "
                        "alternatives separated by |, each one to three of a.CLASS, "
                        "a[ATTRIBUTE], .CLASS, <TAG>, with ! in front for one that must not "
                        "hold. For example: .b_algo <h2> !.ad. After \"; next\" the engine's "
                        "next result page: a link rule, or ?NAME=FIRST+STEP for a counting "
                        "parameter. For example: .b_algo <h2> ; next a.sb_pagN");

    btnOK = MakeDialogButton(this, "btnOK", "&OK");
    btnCancel = MakeDialogButton(this, "btnCancel", "&Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    column->addStretch();
    column->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Sized to its contents: the design size, or larger where the platform's font, margins or
    // scale need it.
    const QSize least = column->minimumSize();
    setFixedSize(std::max(kWidth, least.width()), std::max(kHeight, least.height()));
}

} // namespace vestrel
