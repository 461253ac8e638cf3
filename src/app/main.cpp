// Program entry: the application title, the main window and its start-up, the message loop.
#include "app/main_window.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Names the settings file; the display name is left unset because Qt would append it to
    // every window caption. The application title lives in the window.
    QApplication::setApplicationName("Vestrel");
    QApplication::setOrganizationName("Brannock");

    vestrel::TfrmVestrel window(QCoreApplication::applicationFilePath());
    window.FormCreate(QCoreApplication::arguments().mid(1));
    window.show();
    return QApplication::exec();
}
