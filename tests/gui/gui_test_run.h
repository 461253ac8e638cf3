// How every GUI test runs: settings, data and caches in folders of the run's own, never the
// user's, so that runs side by side share nothing.
#pragma once

#include <QApplication>
#include <QDir>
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

// The XDG folders of one run (settings, data such as journals and the run history, caches,
// state) in a temporary folder of its own, and the offscreen platform unless another one is
// asked for. A fixed folder named by the test's environment would be shared by every copy of
// the test running at once.
class GuiTestHome {
public:
    GuiTestHome() {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString folder = root_.filePath(QString::fromLatin1(name).toLower());
            valid_ = valid_ && QDir().mkpath(folder);
            qputenv(name, folder.toLocal8Bit());
        }
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    GuiTestHome(const GuiTestHome&) = delete;
    GuiTestHome& operator=(const GuiTestHome&) = delete;

    bool IsValid() const { return valid_; }
    QString ConfigFolder() const { return root_.filePath("xdg_config_home"); }

private:
    QTemporaryDir root_;
    bool valid_ = root_.isValid();
};

// Runs a Qt Test object in a GuiTestHome, with the settings store pinned to its settings folder.
template <class Test> int RunGuiTest(int argc, char* argv[]) {
    const GuiTestHome home;
    if (!home.IsValid()) {
        return 1;
    }
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, home.ConfigFolder());
    }
    TestSettingsFolder() = home.ConfigFolder();
    QApplication app(argc, argv);
    Test test;
    const int status = QTest::qExec(&test, argc, argv);
    TestSettingsFolder().clear();
    return status;
}

} // namespace vestrel::test
