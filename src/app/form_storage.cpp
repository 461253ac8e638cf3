/*
 * Keeps a main window's placement, some check boxes and number fields, and two dialog folders in
 * QSettings between runs. Restore has to be called before Save, which does nothing until then.
 * Values are written as text and read leniently: a missing or malformed one leaves the current
 * setting alone. Store failures become exceptions through CheckStore, so callers of both methods
 * must expect them.
 */
#include "app/form_storage.h"

#include "app/text_bytes.h"
#include "common/errors.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStringList>
#include <QVariant>
#include <array>
#include <exception>
#include <optional>

namespace vestrel {

namespace {

// The stored properties, in the order they are restored and saved.
constexpr std::array<const char*, 5> kCheckBoxes = {"chkAutoV", "chkMulti", "chkSingle",
                                                    "chkWhole1", "chkWhole2"};
// Number fields kept with them, each as "<name>_Value".
constexpr std::array<const char*, 2> kSpinBoxes = {"seParallel", "sePerHost"};
constexpr const char* kDirInitialDir = "dlgDir_InitialDir";
constexpr const char* kOpenInitialDir = "dlgOpen_InitialDir";

// The window placement has no counterpart here for the flags and the minimised and maximised
// positions; they are written with the values that mean "none" and ignored on reading.
constexpr const char* kNoFlags = "0";
constexpr const char* kNoMinMaxPos = "-1,-1,-1,-1";

// The ShowCmd numbers that SavePlacement writes; RestorePlacement accepts some further ones.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

QString CheckedName(const char* box) {
    return QString::fromLatin1(box) + QStringLiteral("_Checked");
}

QString ValueName(const char* box) {
    return QString::fromLatin1(box) + QStringLiteral("_Value");
}

// A value as plain text; a hand-edited value with commas comes back from the store as a list.
QString StoredText(const QSettings& store, const QString& name) {
    // NormPos is such a value when its commas are unquoted: toString on a list of four gives empty
    // text, and the rectangle would be lost.
    const QVariant value = store.value(name);
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(','));
    }
    return value.toString();
}

// Empty for a missing name, for text that is no number and for a number too large for an int, so
// each caller chooses its own fallback.
std::optional<int> StoredNumber(const QSettings& store, const QString& name) {
    if (!store.contains(name)) {
        return std::nullopt;
    }
    bool ok = false;
    const int number = TrimStoredText(StoredText(store, name)).toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// "left,top,right,bottom"; right and bottom lie just outside the rectangle.
struct NormPos {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// All or nothing: exactly four whole numbers, blanks around them allowed, or no rectangle.
std::optional<NormPos> ParseNormPos(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    std::array<int, 4> edges{};
    for (size_t i = 0; i < edges.size(); ++i) {
        bool ok = false;
        edges[i] = parts[static_cast<qsizetype>(i)].trimmed().toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    return NormPos{edges[0], edges[1], edges[2], edges[3]};
}

// The result can still be null when there is no primary screen, which the two helpers below allow
// for.
const QScreen* WindowScreen(const QWidget& window) {
    const QScreen* screen = window.screen();
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// Rounded to a whole number because it is stored as one and later compared for equality.
int PixelsPerInch(const QScreen* screen) {
    return screen != nullptr ? qRound(screen->logicalDotsPerInch()) : 96;
}

// "(<width>x<height>)": placement is also kept per screen size.
QString ScreenSizeSuffix(const QScreen* screen) {
    // Without a screen the default QSize is -1 by -1, so the suffix becomes "(-1x-1)" and still
    // forms a usable name.
    const QSize size = screen != nullptr ? screen->geometry().size() : QSize();
    return QStringLiteral("(%1x%2)").arg(size.width()).arg(size.height());
}

// The same store status is reported as a create error after writing and as an open error before
// reading.
void CheckStore(const QSettings& store, bool writing) {
    if (store.status() == QSettings::NoError) {
        return;
    }
    const std::string path = ToBytes(store.fileName());
    if (writing) {
        throw FileCreateError(path);
    }
    throw FileOpenError(path);
}

} // namespace

QString TrimStoredText(const QString& text) {
    // Unlike QString::trimmed, this strips control characters such as U+007F but keeps a no-break
    // space.
    const auto isBlank = [](QChar ch) {
        return ch.unicode() <= 0x20 || ch.category() == QChar::Other_Control;
    };
    // The kept text is the half-open range from first to last; for all-blank text the two meet and
    // the result is empty.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text[first])) {
        ++first;
    }
    while (last > first && isBlank(text[last - 1])) {
        --last;
    }
    return text.mid(first, last - first);
}

// Any value other than dlgDir selects the open dialog's folder, here and in the setter.
const QString& FormStorage::InitialDir(StoredDialog dialog) const {
    return dialog == StoredDialog::dlgDir ? dirInitialDir_ : openInitialDir_;
}

void FormStorage::SetInitialDir(StoredDialog dialog, const QString& folder) {
    (dialog == StoredDialog::dlgDir ? dirInitialDir_ : openInitialDir_) = folder;
}

void FormStorage::Restore(QMainWindow& window) {
    // From here on a save may run, whatever the restore finds.
    restored_ = true;

    QSettings store(QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication));
    // The maker's level is made when missing; nothing is written into it until the first save.
    const QString folder = QFileInfo(store.fileName()).absolutePath();
    // mkpath also succeeds when the folder already exists, so only a real failure throws.
    if (!QDir().mkpath(folder)) {
        throw FileCreateError(ToBytes(folder));
    }
    CheckStore(store, false);

    store.beginGroup(QString::fromLatin1(kSection));
    // A negative version leaves the window and the folders untouched; a missing or unreadable one
    // counts as 0 and the restore goes on.
    if (StoredNumber(store, QStringLiteral("FormVersion")).value_or(0) < 0) {
        return;
    }
    RestorePlacement(window, store);
    RestoreProperties(window, store);
}

void FormStorage::RestorePlacement(QMainWindow& window, const QSettings& store) const {
    const QScreen* screen = WindowScreen(window);
    // The rectangle saved for this screen size wins, for example "NormPos(1920x1080)"; the plain
    // name serves sizes that have no entry yet.
    const QString sizedName = QStringLiteral("NormPos") + ScreenSizeSuffix(screen);
    const QString normPosName = store.contains(sizedName) ? sizedName : QStringLiteral("NormPos");
    const std::optional<NormPos> normal =
        store.contains(normPosName) ? ParseNormPos(StoredText(store, normPosName)) : std::nullopt;
    // When this is missing, the comparison below is false and the stored rectangle is not used.
    const std::optional<int> storedPpi = StoredNumber(store, QStringLiteral("PixelsPerInch"));

    // A rectangle from another screen resolution would put the window in the wrong place.
    if (normal && storedPpi == PixelsPerInch(screen) && normal->left < normal->right) {
        // Edges become a size here: "100,50,900,650" places a window 800 wide and 600 high at
        // 100,50.
        window.setGeometry(normal->left, normal->top, normal->right - normal->left,
                           normal->bottom - normal->top);
    }

    // The old size states are cleared first, so a missing or unlisted ShowCmd gives a normal
    // window; other state flags survive.
    Qt::WindowStates state =
        window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    // 2, 6 and 7 all mean minimized here, though saving writes only 2.
    switch (StoredNumber(store, QStringLiteral("ShowCmd")).value_or(0)) {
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

void FormStorage::RestoreProperties(QMainWindow& window, const QSettings& store) {
    for (const char* box : kCheckBoxes) {
        const QString name = CheckedName(box);
        // One value that cannot be applied does not stop the others.
        try {
            if (!store.contains(name)) {
                continue;
            }
            // Widgets are found by object name, so renaming one in the window without changing the
            // table silently drops its setting, on saving too.
            auto* check = window.findChild<QCheckBox*>(QString::fromLatin1(box));
            if (check == nullptr) {
                continue;
            }
            const QString text = TrimStoredText(StoredText(store, name));
            // Through setChecked, so the window's handlers of the mode boxes run as for a click.
            if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
                check->setChecked(true);
            } else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
                check->setChecked(false);
            }
        } catch (const std::exception&) {
        }
    }
    // A missing key keeps the folder held so far, while a key stored with empty text clears it.
    const auto restoreFolder = [&store](const char* name, QString& folder) {
        const QString key = QString::fromLatin1(name);
        if (store.contains(key)) {
            folder = TrimStoredText(StoredText(store, key));
        }
    };
    restoreFolder(kDirInitialDir, dirInitialDir_);
    restoreFolder(kOpenInitialDir, openInitialDir_);
    // A number out of range is brought into it, as typing it would be; text that is no number
    // leaves the field as it is.
    for (const char* box : kSpinBoxes) {
        auto* spin = window.findChild<QSpinBox*>(QString::fromLatin1(box));
        if (const std::optional<int> value = StoredNumber(store, ValueName(box)); spin && value) {
            spin->setValue(*value);
        }
    }
}

void FormStorage::Save(QMainWindow& window, bool destroying) {
    // Ordinary saves may run repeatedly, but the one made during destruction runs only if no save
    // was attempted before it.
    if (!restored_ || (destroying && saved_)) {
        return;
    }
    // A failed save is not tried again while the window is destroyed.
    saved_ = true;

    QSettings store(QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication));
    store.beginGroup(QString::fromLatin1(kSection));
    // Restore accepts this version, since it turns away only negative ones.
    store.setValue(QStringLiteral("FormVersion"), QStringLiteral("0"));
    SavePlacement(window, store, destroying);
    SaveProperties(window, store);
    store.endGroup();
    // QSettings may hold writes back, so without this sync the status check could pass before a
    // failed write shows up.
    store.sync();
    CheckStore(store, true);
}

void FormStorage::SavePlacement(const QMainWindow& window, QSettings& store, bool destroying) {
    const QScreen* screen = WindowScreen(window);
    const QString suffix = ScreenSizeSuffix(screen);

    const Qt::WindowStates state = window.windowState();
    int showCmd = kShowNormal;
    // Minimized is tested first, so a window that is both minimized and maximized is stored as
    // minimized and its maximized state is not kept.
    if (state.testFlag(Qt::WindowMinimized)) {
        showCmd = kShowMinimized;
    } else if (state.testFlag(Qt::WindowMaximized)) {
        showCmd = kShowMaximized;
    }

    // The normal geometry is the rectangle the window returns to from a maximized state, so the
    // current one is used only when that is invalid.
    QRect normal = window.normalGeometry();
    if (!normal.isValid()) {
        normal = window.geometry();
    }
    // The far edges are left plus width and top plus height, because QRect::right() is one less.
    // With left 100 and width 800 this stores 900, and restoring gives 800 back; right() would
    // shrink the window by a pixel on each round.
    const QString normPos = QStringLiteral("%1,%2,%3,%4")
                                .arg(normal.left())
                                .arg(normal.top())
                                .arg(normal.left() + normal.width())
                                .arg(normal.top() + normal.height());

    store.setValue(QStringLiteral("Flags"), QString::fromLatin1(kNoFlags));
    store.setValue(QStringLiteral("ShowCmd"), QString::number(showCmd));
    store.setValue(QStringLiteral("PixelsPerInch"), QString::number(PixelsPerInch(screen)));
    store.setValue(QStringLiteral("MinMaxPos"), QString::fromLatin1(kNoMinMaxPos));
    store.setValue(QStringLiteral("MinMaxPos") + suffix, QString::fromLatin1(kNoMinMaxPos));
    // Written under both names, so the plain entry holds the latest rectangle whatever the screen
    // size was.
    store.setValue(QStringLiteral("NormPos"), normPos);
    store.setValue(QStringLiteral("NormPos") + suffix, normPos);
    store.setValue(QStringLiteral("Visible"),
                   destroying ? QStringLiteral("1") : QStringLiteral("0"));
}

void FormStorage::SaveProperties(const QMainWindow& window, QSettings& store) const {
    for (const char* box : kCheckBoxes) {
        // A box the window lacks is skipped, which leaves its earlier stored value in place.
        if (const auto* check = window.findChild<QCheckBox*>(QString::fromLatin1(box))) {
            store.setValue(CheckedName(box),
                           check->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
        }
    }
    // The folders are written even when empty, and so replace an earlier stored folder.
    store.setValue(QString::fromLatin1(kDirInitialDir), dirInitialDir_);
    store.setValue(QString::fromLatin1(kOpenInitialDir), openInitialDir_);
    for (const char* box : kSpinBoxes) {
        if (const auto* spin = window.findChild<QSpinBox*>(QString::fromLatin1(box))) {
            store.setValue(ValueName(box), QString::number(spin->value()));
        }
    }
}

} // namespace vestrel
