// The main window a benchmark's child process opens once and keeps until it ends: offscreen, with
// the settings of the benchmarks' input folder, one engine, 1000 x 700 and shown.
#pragma once

#include "gui/window/window_fixture.h"
#include "hostile_inputs.h"

#include <QApplication>
#include <QByteArray>
#include <QStandardPaths>
#include <memory>
#include <stdexcept>
#include <string>

namespace vestrel::bench {

// What the child keeps alive between preparing and measuring; it ends with _exit.
struct ShownWindow {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<test::ProgramFolder> folder;
    std::unique_ptr<test::WindowUnderTest> window;
};

inline ShownWindow& Shown() {
    static ShownWindow w;
    return w;
}

// `program` names the process to Qt; it must outlive the application. The window's settings
// live in `configFolder`, by default the benchmarks' input folder.
inline test::WindowUnderTest& ShowTheWindow(char* program, const std::string& configFolder = {}) {
    qputenv("XDG_CONFIG_HOME",
            QByteArray::fromStdString(configFolder.empty() ? InputFolder::Shared().File("config")
                                                           : configFolder));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QStandardPaths::setTestModeEnabled(true);
    static int argc = 1;
    static char* argv[] = {program, nullptr};
    ShownWindow& w = Shown();
    w.app = std::make_unique<QApplication>(argc, argv);
    w.folder = std::make_unique<test::ProgramFolder>();
    w.folder->WriteEngines({"Alpha,http://alpha.example/?q=,@"});
    w.folder->WriteExclusions({});
    w.window = std::make_unique<test::WindowUnderTest>(*w.folder);
    w.window->Start();
    w.window->window->resize(1000, 700);
    w.window->window->show();
    if (!QTest::qWaitForWindowExposed(w.window->window.get())) {
        throw std::runtime_error("the window was not shown");
    }
    return *w.window;
}

} // namespace vestrel::bench
