/*
 * Joins a line edit and a browse button into one widget. The line edit is the only holder of the
 * text, and a click on the button is passed on as BrowseRequested, leaving the choice of a file to
 * the receiver.
 */
#include "gui/window/file_name_edit.h"

#include "gui/common/text_bytes.h"
#include "gui/window/pictures.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QToolButton>

namespace vestrel {

FileNameEdit::FileNameEdit(const QString& objectName, const QString& hint,
                           const QString& browseHint, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), browse_(new QToolButton(this)) {
    setObjectName(objectName);
    setToolTip(hint);
    // Derived names keep the parts findable: "feFilename" gives "feFilenameEdit" and
    // "feFilenameBrowse".
    edit_->setObjectName(objectName + "Edit");
    edit_->setMaxLength(kFieldMaxLength);
    edit_->setToolTip(hint);
    browse_->setObjectName(objectName + "Browse");
    browse_->setToolTip(browseHint);
    browse_->setAutoRaise(true);
    browse_->setIcon(ThemePicture("document-open-folder"));
    browse_->setIconSize(QSize(16, 16));
    // Clicking the button leaves the keyboard focus where it was.
    browse_->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(edit_, 1);
    layout->addWidget(browse_);
    // Focus given to the whole widget goes to the text field.
    setFocusProxy(edit_);

    connect(browse_, &QToolButton::clicked, this, &FileNameEdit::BrowseRequested);
}

QString FileNameEdit::text() const {
    return edit_->text();
}

void FileNameEdit::setText(const QString& text) {
    edit_->setText(text);
}

} // namespace vestrel
