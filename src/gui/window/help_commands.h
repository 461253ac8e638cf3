// The "Help" page's commands: the user guide, the about box and the maker's website.
#pragma once

class QWidget;

namespace vestrel {

class ProgramPaths;

// Contents: the user guide beside the program (program path with ".html"), opened with the
// desktop's default handler. A missing guide is left to the desktop to report.
void OpenHelpContents(const ProgramPaths& paths);

// About: the about box, owned by the window, shown modally and gone when it closes.
void ShowAboutBox(QWidget& owner);

// Website: the maker's site in the browser.
void OpenMakerWebsite();

} // namespace vestrel
