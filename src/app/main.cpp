// Program entry: the application title, the main window, the message loop.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vestrel");
    QApplication::setApplicationDisplayName("Vestrel");
    QMainWindow window;
    window.setWindowTitle("Vestrel");
    window.resize(718, 500);
    window.show();
    return QApplication::exec();
}
