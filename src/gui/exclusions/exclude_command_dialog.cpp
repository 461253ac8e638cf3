/*
 * Lets the user confirm or change an address before it joins the exclusion file.
 */
#include "gui/exclusions/exclude_command_dialog.h"

#include "exclusions/exclusion_file.h"
#include "gui/common/text_bytes.h"
#include "gui/exclusions/exclude_link_dialog.h"

#include <QLineEdit>

namespace vestrel {

bool RunExcludeCommand(QWidget* owner, const std::string& exclusionPath,
                       const std::string& selectedUrl) {
    TfrmExcludeLink dialog(owner);
    dialog.txtLink->setText(ToQString(selectedUrl));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // The field is read back, so an edit made in the dialog is what gets stored.
    AppendExclusion(exclusionPath, ToBytes(dialog.txtLink->text()));
    return true;
}

} // namespace vestrel
