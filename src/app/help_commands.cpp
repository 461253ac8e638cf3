/*
 * Turns the help path and the maker's address into URLs for the link opener, and shows the about
 * box modally, blocking until it is closed.
 */
#include "app/help_commands.h"

#include "app/about_dialog.h"
#include "app/link_opener.h"
#include "app/text_bytes.h"
#include "common/program_paths.h"
#include "documents/maker_site.h"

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
