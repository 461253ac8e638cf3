// How every GUI test runs: settings in a folder of the run's own, never the user's.
#pragma once

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>

namespace vestrel::test {

// The settings folder RunGuiTest set up; empty while none is.
inline QString& TestSettingsFolder() {
    static QString folder;
    return folder;
}

// The settings store of the run: empty again before each test. Refuses to run outside
// RunGuiTest, where the store would be the user's own.
inline void ClearSettings() {
    if (TestSettingsFolder().isEmpty()) {
        std::fputs("ClearSettings outside RunGuiTest would clear the user's settings\n", stderr);
        std::abort();
    }
    QSettings("Brannock", "Vestrel").clear();
    QSettings("Brannock", "Vestrel").sync();
}

// Runs a Qt Test object with the settings kept in a temporary folder (never the user's) and on
// the offscreen platform unless another one is asked for.
template <class Test> int RunGuiTest(int argc, char* argv[]) {
    QTemporaryDir configHome;
    if (!configHome.isValid()) {
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, configHome.path());
    }
    TestSettingsFolder() = configHome.path();
    QApplication app(argc, argv);
    Test test;
    const int status = QTest::qExec(&test, argc, argv);
    TestSettingsFolder().clear();
    return status;
}

} // namespace vestrel::test
