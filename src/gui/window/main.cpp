// Program entry: the application title, the main window and its start-up, the message loop.
#include "gui/common/text_bytes.h"
#include "gui/window/main_window.h"

#include <QApplication>
#include <QStringList>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The program's own path as the system names it, bytes and all; Qt's form of it replaces the
// bytes of a folder name that are not UTF-8.
QString ProgramFile() {
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        return QCoreApplication::applicationFilePath();
    }
    return vestrel::ToQString(self.string());
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Names the settings file; the display name is left unset because Qt would append it to
    // every window caption. The application title lives in the window.
    QApplication::setApplicationName("Vestrel");
    QApplication::setOrganizationName("Brannock");

    // The arguments Qt left (it takes its own out of argv), each through the lossless conversion.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << vestrel::ToQString(argv[i]);
    }
    vestrel::TfrmVestrel window(ProgramFile());
    window.FormCreate(arguments);
    window.show();
    return QApplication::exec();
}
