#include "gui/window/form_storage.h"

#include "gui/common/text_bytes.h"
#include "gui/window/result_view.h"
#include "gui/window/settings_store.h"
#include "web/proxy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <array>
#include <exception>

namespace vestrel {

namespace {

// The stored check boxes, in the order they are restored and saved.
struct StoredBox {
    const char* name;
    std::optional<bool> Settings::*value;
};
constexpr std::array<StoredBox, 8> kCheckBoxes = {{
    {"chkAutoV", &Settings::AutoVerify},
    {"chkMulti", &Settings::Multi},
    {"chkSingle", &Settings::Single},
    {"chkWhole1", &Settings::Whole1},
    {"chkWhole2", &Settings::Whole2},
    {"chkResultsOnly", &Settings::ResultsOnly},
    {"chkRememberRuns", &Settings::RememberRuns},
    {"chkKeepCookies", &Settings::KeepCookies},
}};
// The number fields kept with them.
struct StoredSpin {
    const char* name;
    std::optional<int> Settings::*value;
};
constexpr std::array<StoredSpin, 7> kSpinBoxes = {{
    {"seParallel", &Settings::ParallelRequests},
    {"sePerHost", &Settings::PerHost},
    {"seTimeLimit", &Settings::TimeLimitMinutes},
    {"seSizeLimit", &Settings::SizeLimitMegabytes},
    {"sePause", &Settings::EnginePauseSeconds},
    {"sePages", &Settings::ResultPages},
    {"seRememberChecks", &Settings::RememberCheckHours},
}};
// The text fields kept with them.
constexpr const char* kAgentField = "txtAgent";
constexpr const char* kProxyField = "txtProxy";
constexpr const char* kProxyChoice = "cbProxy";
constexpr const char* kCaFileField = "txtCaFile";
constexpr const char* kAcceptLanguageField = "txtAcceptLanguage";
constexpr const char* kProxyListField = "feProxyList";
constexpr const char* kStyleChoice = "cbRequestStyle";

constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

const QScreen* WindowScreen(const QWidget& window) {
    const QScreen* screen = window.screen();
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

int PixelsPerInch(const QScreen* screen) {
    return screen != nullptr ? qRound(screen->logicalDotsPerInch()) : 96;
}

// "(<width>x<height>)": placement is also kept per screen size.
QString ScreenSizeSuffix(const QScreen* screen) {
    const QSize size = screen != nullptr ? screen->geometry().size() : QSize();
    return QStringLiteral("(%1x%2)").arg(size.width()).arg(size.height());
}

} // namespace

const QString& FormStorage::InitialDir(StoredDialog dialog) const {
    return dialog == StoredDialog::dlgDir ? dirInitialDir_ : openInitialDir_;
}

void FormStorage::SetInitialDir(StoredDialog dialog, const QString& folder) {
    (dialog == StoredDialog::dlgDir ? dirInitialDir_ : openInitialDir_) = folder;
}

void FormStorage::Restore(QMainWindow& window) {
    // From here on a save may run, whatever the restore finds.
    restored_ = true;
    const Settings settings = LoadSettings(ScreenSizeSuffix(WindowScreen(window)));
    if (settings.FormVersion < 0) {
        return;
    }
    RestorePlacement(window, settings);
    RestoreProperties(window, settings);
}

void FormStorage::RestorePlacement(QMainWindow& window, const Settings& settings) const {
    // A rectangle from another screen resolution would put the window in the wrong place.
    const std::optional<WindowRectangle>& normal = settings.NormPos;
    if (normal && settings.PixelsPerInch == PixelsPerInch(WindowScreen(window)) &&
        normal->Left < normal->Right) {
        window.setGeometry(normal->Left, normal->Top, normal->Right - normal->Left,
                           normal->Bottom - normal->Top);
    }

    Qt::WindowStates state =
        window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    switch (settings.ShowCmd.value_or(0)) {
    case 2:
    case 6:
    case 7:
        state |= Qt::WindowMinimized;
        break;
    case 3:
        state |= Qt::WindowMaximized;
        break;
    default:
        break;
    }
    window.setWindowState(state);
}

void FormStorage::RestoreProperties(QMainWindow& window, const Settings& settings) {
    for (const StoredBox& box : kCheckBoxes) {
        // One value that cannot be applied does not stop the others.
        try {
            auto* check = window.findChild<QCheckBox*>(QString::fromLatin1(box.name));
            // Through setChecked, so the window's handlers of the mode boxes run as for a click.
            if (const std::optional<bool>& state = settings.*box.value; check && state) {
                check->setChecked(*state);
            }
        } catch (const std::exception&) {
        }
    }
    if (settings.DirInitialDir) {
        dirInitialDir_ = ToQString(*settings.DirInitialDir);
    }
    if (settings.OpenInitialDir) {
        openInitialDir_ = ToQString(*settings.OpenInitialDir);
    }
    // A number out of range is brought into it, as typing it would be; text that is no number
    // leaves the field as it is.
    for (const StoredSpin& box : kSpinBoxes) {
        auto* spin = window.findChild<QSpinBox*>(QString::fromLatin1(box.name));
        if (const std::optional<int>& value = settings.*box.value; spin && value) {
            spin->setValue(*value);
        }
    }
    if (settings.RecentFiles) {
        recentFiles_.clear();
        for (const std::string& file : *settings.RecentFiles) {
            recentFiles_ << ToQString(file);
        }
    }
    auto* view = window.findChild<ResultView*>(QStringLiteral("lvResults"));
    if (view != nullptr && settings.ShownColumns) {
        QStringList headings;
        for (const std::string& heading : *settings.ShownColumns) {
            headings << ToQString(heading);
        }
        view->SetShownColumns(headings);
    }
    if (view != nullptr && settings.ColumnShares) {
        view->SetColumnShares(*settings.ColumnShares);
    }
    // The picker was filled with every engine ticked; the ones the user unticked last time,
    // found by title, are unticked again.
    auto* picker = window.findChild<QListWidget*>(QStringLiteral("lbEngines"));
    if (picker != nullptr && settings.UntickedEngines) {
        QSet<QString> unticked;
        for (const std::string& title : *settings.UntickedEngines) {
            unticked.insert(ToQString(title));
        }
        for (int i = 0; i < picker->count(); ++i) {
            if (unticked.contains(picker->item(i)->text())) {
                picker->item(i)->setCheckState(Qt::Unchecked);
            }
        }
    }
    // The style first: a change of it sets the agent, which the stored agent then overrides.
    auto* style = window.findChild<QComboBox*>(QString::fromLatin1(kStyleChoice));
    if (style && settings.RequestStyleChoice && *settings.RequestStyleChoice >= 0 &&
        *settings.RequestStyleChoice < style->count()) {
        style->setCurrentIndex(*settings.RequestStyleChoice);
    }
    // An agent that was stored empty leaves the field with what it has.
    auto* agent = window.findChild<QLineEdit*>(QString::fromLatin1(kAgentField));
    if (agent && settings.UserAgent && !settings.UserAgent->empty()) {
        agent->setText(ToQString(*settings.UserAgent));
    }
    auto* proxy = window.findChild<QLineEdit*>(QString::fromLatin1(kProxyField));
    if (proxy && settings.ProxyAddress) {
        // A password written into the file by hand goes no further than the field's handling.
        proxy->setText(ToQString(SplitProxyPassword(*settings.ProxyAddress).Address));
    }
    auto* list = window.findChild<QLineEdit*>(QString::fromLatin1(kProxyListField));
    if (list && settings.ProxyListFile) {
        list->setText(ToQString(*settings.ProxyListFile));
    }
    auto* choice = window.findChild<QComboBox*>(QString::fromLatin1(kProxyChoice));
    if (choice && settings.ProxyChoice && *settings.ProxyChoice >= 0 &&
        *settings.ProxyChoice < choice->count()) {
        choice->setCurrentIndex(*settings.ProxyChoice);
    }
    auto* caFile = window.findChild<QLineEdit*>(QString::fromLatin1(kCaFileField));
    if (caFile && settings.CaFile) {
        caFile->setText(ToQString(*settings.CaFile));
    }
    auto* languages = window.findChild<QLineEdit*>(QString::fromLatin1(kAcceptLanguageField));
    if (languages && settings.AcceptLanguage) {
        languages->setText(ToQString(*settings.AcceptLanguage));
    }
}

void FormStorage::Save(QMainWindow& window, bool destroying) {
    if (!restored_ || (destroying && saved_)) {
        return;
    }
    // A failed save is not tried again while the window is destroyed.
    saved_ = true;

    Settings settings;
    const QScreen* screen = WindowScreen(window);
    const Qt::WindowStates state = window.windowState();
    settings.ShowCmd = state.testFlag(Qt::WindowMinimized)   ? kShowMinimized
                       : state.testFlag(Qt::WindowMaximized) ? kShowMaximized
                                                             : kShowNormal;
    settings.PixelsPerInch = PixelsPerInch(screen);
    QRect normal = window.normalGeometry();
    if (!normal.isValid()) {
        normal = window.geometry();
    }
    settings.NormPos = WindowRectangle{normal.left(), normal.top(), normal.left() + normal.width(),
                                       normal.top() + normal.height()};
    for (const StoredBox& box : kCheckBoxes) {
        if (const auto* check = window.findChild<QCheckBox*>(QString::fromLatin1(box.name))) {
            settings.*box.value = check->isChecked();
        }
    }
    settings.DirInitialDir = ToBytes(dirInitialDir_);
    settings.OpenInitialDir = ToBytes(openInitialDir_);
    for (const StoredSpin& box : kSpinBoxes) {
        if (const auto* spin = window.findChild<QSpinBox*>(QString::fromLatin1(box.name))) {
            settings.*box.value = spin->value();
        }
    }
    std::vector<std::string> recent;
    for (const QString& file : recentFiles_) {
        recent.push_back(ToBytes(file));
    }
    settings.RecentFiles = std::move(recent);
    if (const auto* view = window.findChild<ResultView*>(QStringLiteral("lvResults"))) {
        if (std::vector<int> shares = view->ColumnShares(); !shares.empty()) {
            settings.ColumnShares = std::move(shares);
        }
        std::vector<std::string> shown;
        for (const QString& heading : view->ShownColumns()) {
            shown.push_back(ToBytes(heading));
        }
        settings.ShownColumns = std::move(shown);
    }
    if (const auto* picker = window.findChild<QListWidget*>(QStringLiteral("lbEngines"))) {
        std::vector<std::string> unticked;
        for (int i = 0; i < picker->count(); ++i) {
            if (picker->item(i)->checkState() != Qt::Checked) {
                unticked.push_back(ToBytes(picker->item(i)->text()));
            }
        }
        settings.UntickedEngines = std::move(unticked);
    }
    if (const auto* agent = window.findChild<QLineEdit*>(QString::fromLatin1(kAgentField))) {
        settings.UserAgent = ToBytes(agent->text());
    }
    // The field never holds a password once typed; the file never gets one either way.
    if (const auto* proxy = window.findChild<QLineEdit*>(QString::fromLatin1(kProxyField))) {
        settings.ProxyAddress = SplitProxyPassword(ToBytes(proxy->text().trimmed())).Address;
    }
    if (const auto* style = window.findChild<QComboBox*>(QString::fromLatin1(kStyleChoice))) {
        settings.RequestStyleChoice = style->currentIndex();
    }
    if (const auto* list = window.findChild<QLineEdit*>(QString::fromLatin1(kProxyListField))) {
        settings.ProxyListFile = ToBytes(list->text().trimmed());
    }
    if (const auto* choice = window.findChild<QComboBox*>(QString::fromLatin1(kProxyChoice))) {
        settings.ProxyChoice = choice->currentIndex();
    }
    if (const auto* caFile = window.findChild<QLineEdit*>(QString::fromLatin1(kCaFileField))) {
        settings.CaFile = ToBytes(caFile->text().trimmed());
    }
    if (const auto* languages =
            window.findChild<QLineEdit*>(QString::fromLatin1(kAcceptLanguageField))) {
        settings.AcceptLanguage = ToBytes(languages->text().trimmed());
    }
    SaveSettings(settings, ScreenSizeSuffix(screen), destroying);
}

} // namespace vestrel
