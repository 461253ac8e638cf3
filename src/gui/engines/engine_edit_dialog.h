// The single engine dialog: the three texts of one engine and its result rule, for the engine
// editor's Add and Edit.
#pragma once

#include "gui/common/editor_support_dialog.h"

class QLineEdit;
class QPushButton;

namespace vestrel {

// Captioned "Edit Engine" for Add and Edit alike. It has no logic of its own: the editor fills
// the fields, runs it modally and reads the fields after OK.
class TfrmEngineEdit : public ItemDialog {
    Q_OBJECT

public:
    explicit TfrmEngineEdit(QWidget* owner);

    QLineEdit* txtEngineTitle;
    QLineEdit* txtBefore;
    QLineEdit* txtAfter;
    QLineEdit* txtRule; // the engine's result rule; empty for none
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

} // namespace vestrel
