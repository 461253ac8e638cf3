// The single link dialog: one exclusion entry, for the exclusion editor and the Exclude command.
#pragma once

#include "gui/common/editor_support_dialog.h"

class QLineEdit;
class QPushButton;

namespace vestrel {

// Captioned "Exclude Link". It has no logic of its own: whoever opens it fills txtLink, runs it
// modally and reads txtLink after OK.
class TfrmExcludeLink : public ItemDialog {
    Q_OBJECT

public:
    explicit TfrmExcludeLink(QWidget* owner);

    QLineEdit* txtLink;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

} // namespace vestrel
