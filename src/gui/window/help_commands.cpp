/*
 * The guide goes to the desktop as a file URL, which the web check would refuse; the website
 * passes that check, and the about box blocks in exec().
 */
#include "gui/window/help_commands.h"

#include "common/program_paths.h"
#include "documents/maker_site.h"
#include "gui/common/text_bytes.h"
#include "gui/window/about_dialog.h"
#include "gui/window/link_opener.h"

#include <QString>
#include <QUrl>

namespace vestrel {

void OpenHelpContents(const ProgramPaths& paths) {
    OpenWithDesktop(ToFileUrl(paths.HelpPath()));
}

void ShowAboutBox(QWidget& owner) {
    TfrmAbout about(&owner);
    about.exec();
}

void OpenMakerWebsite() {
    OpenWebAddress(QUrl(QString::fromLatin1(kMakerWebsite)));
}

} // namespace vestrel
