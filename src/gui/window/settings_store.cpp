#include "gui/window/settings_store.h"

#include "common/errors.h"
#include "gui/common/text_bytes.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <array>

namespace vestrel {
namespace {

// The window placement has no counterpart here for the flags and the minimised and maximised
// positions; they are written with the values that mean "none" and ignored on reading.
constexpr const char* kNoFlags = "0";
constexpr const char* kNoMinMaxPos = "-1,-1,-1,-1";

// The stored options as the store names them, in the order they are restored and saved.
struct BoolValue {
    const char* name;
    // A pointer to a member of Settings, applied as settings.*v.value, so one loop can read or
    // write the fields of one type.
    std::optional<bool> Settings::*value;
};
constexpr std::array<BoolValue, 8> kChecked = {{
    {"chkAutoV_Checked", &Settings::AutoVerify},
    {"chkMulti_Checked", &Settings::Multi},
    {"chkSingle_Checked", &Settings::Single},
    {"chkWhole1_Checked", &Settings::Whole1},
    {"chkWhole2_Checked", &Settings::Whole2},
    {"chkResultsOnly_Checked", &Settings::ResultsOnly},
    {"chkRememberRuns_Checked", &Settings::RememberRuns},
    {"chkKeepCookies_Checked", &Settings::KeepCookies},
}};
struct TextValue {
    const char* name;
    std::optional<std::string> Settings::*value;
};
constexpr std::array<TextValue, 7> kTexts = {{
    {"dlgDir_InitialDir", &Settings::DirInitialDir},
    {"dlgOpen_InitialDir", &Settings::OpenInitialDir},
    {"txtAgent_Text", &Settings::UserAgent},
    {"txtProxy_Text", &Settings::ProxyAddress},
    {"txtCaFile_Text", &Settings::CaFile},
    {"txtAcceptLanguage_Text", &Settings::AcceptLanguage},
    {"feProxyList_Text", &Settings::ProxyListFile},
}};
struct NumberValue {
    const char* name;
    std::optional<int> Settings::*value;
};
constexpr std::array<NumberValue, 9> kNumbers = {{
    {"seParallel_Value", &Settings::ParallelRequests},
    {"sePerHost_Value", &Settings::PerHost},
    {"seTimeLimit_Value", &Settings::TimeLimitMinutes},
    {"seSizeLimit_Value", &Settings::SizeLimitMegabytes},
    {"sePause_Value", &Settings::EnginePauseSeconds},
    {"sePages_Value", &Settings::ResultPages},
    {"cbProxy_ItemIndex", &Settings::ProxyChoice},
    {"cbRequestStyle_ItemIndex", &Settings::RequestStyleChoice},
    {"seRememberChecks_Value", &Settings::RememberCheckHours},
}};

// A value as plain text; a hand-edited value with commas comes back from the store as a list.
QString StoredText(const QSettings& store, const QString& name) {
    const QVariant value = store.value(name);
    // A stored 10,20,810,620 without quotes comes back as four strings, and QVariant gives no text
    // for a list of several, so the parts are joined again.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(','));
    }
    return value.toString();
}

std::optional<int> StoredNumber(const QSettings& store, const QString& name) {
    if (!store.contains(name)) {
        return std::nullopt;
    }
    bool ok = false;
    // toInt also fails for a number outside the range of int, which then counts as unreadable,
    // like 12px. Whether the number suits its option is not judged here.
    const int number = TrimStoredText(StoredText(store, name)).toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// "True" or "False" in any letter case, after trimming; anything else is no state.
std::optional<bool> StoredFlag(const QSettings& store, const QString& name) {
    if (!store.contains(name)) {
        return std::nullopt;
    }
    const QString text = TrimStoredText(StoredText(store, name));
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    return std::nullopt;
}

// "left,top,right,bottom".
std::optional<WindowRectangle> ParseRectangle(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    // split keeps empty parts, so 1,2,,4 passes this test and fails at its third part. The edges
    // are not compared with one another, and negative ones are accepted.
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
    return WindowRectangle{edges[0], edges[1], edges[2], edges[3]};
}

QString RectangleText(const WindowRectangle& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

// A list kept as an array group: any text may stand in an entry, commas too.
std::optional<std::vector<std::string>> StoredList(QSettings& store, const QString& name) {
    // childGroups looks inside the group now open, so the caller must have entered the section
    // first. A list stored empty still has its group, with a size of 0, and comes back as an empty
    // list rather than nullopt.
    if (!store.childGroups().contains(name)) {
        return std::nullopt;
    }
    std::vector<std::string> list;
    const int size = store.beginReadArray(name);
    for (int i = 0; i < size; ++i) {
        store.setArrayIndex(i);
        list.push_back(ToBytes(store.value(QStringLiteral("Item")).toString()));
    }
    store.endArray();
    return list;
}

void StoreList(QSettings& store, const QString& name, const std::vector<std::string>& list) {
    // Without this, going from five entries to two would leave the last three in the store beside
    // a size of 2.
    store.remove(name);
    store.beginWriteArray(name, int(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        store.setArrayIndex(int(i));
        store.setValue(QStringLiteral("Item"), ToQString(list[i]));
    }
    store.endArray();
}

// "a,b,c": numbers only, or nothing.
std::optional<std::vector<int>> StoredNumbers(const QSettings& store, const QString& name) {
    if (!store.contains(name)) {
        return std::nullopt;
    }
    std::vector<int> numbers;
    for (const QString& part : StoredText(store, name).split(QLatin1Char(','))) {
        bool ok = false;
        numbers.push_back(part.trimmed().toInt(&ok));
        // One bad part voids the whole list, since dropping it would move the later numbers to the
        // wrong places. Empty text splits into one empty part and fails here too, so an empty
        // vector written through NumbersText reads back as nullopt.
        if (!ok) {
            return std::nullopt;
        }
    }
    return numbers;
}

QString NumbersText(const std::vector<int>& numbers) {
    QStringList parts;
    for (const int n : numbers) {
        parts << QString::number(n);
    }
    return parts.join(QLatin1Char(','));
}

constexpr const char* kRecentFiles = "RecentFiles";
constexpr const char* kUntickedEngines = "lbEngines_Unticked";
constexpr const char* kColumnShares = "lvResults_ColumnShares";
constexpr const char* kShownColumns = "lvResults_Columns";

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
    // Blank covers code 0x20 and below and the control characters 0x7F to 0x9F; a no-break space
    // (0xA0) stays. For text of blanks alone, first meets last and the result is empty.
    const auto isBlank = [](QChar ch) {
        return ch.unicode() <= 0x20 || ch.category() == QChar::Other_Control;
    };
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

Settings LoadSettings(const QString& screenSuffix) {
    QSettings store(QString::fromLatin1(kStoreOrganization),
                    QString::fromLatin1(kStoreApplication));
    // The maker's level is made when missing; nothing is written into it until the first save.
    const QString folder = QFileInfo(store.fileName()).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw FileCreateError(ToBytes(folder));
    }
    CheckStore(store, false);
    store.beginGroup(QString::fromLatin1(kStoreSection));

    Settings settings;
    settings.FormVersion = StoredNumber(store, QStringLiteral("FormVersion")).value_or(0);
    const QString sized = QStringLiteral("NormPos") + screenSuffix;
    const QString normPos = store.contains(sized) ? sized : QStringLiteral("NormPos");
    if (store.contains(normPos)) {
        settings.NormPos = ParseRectangle(StoredText(store, normPos));
    }
    settings.PixelsPerInch = StoredNumber(store, QStringLiteral("PixelsPerInch"));
    settings.ShowCmd = StoredNumber(store, QStringLiteral("ShowCmd"));
    for (const BoolValue& v : kChecked) {
        settings.*v.value = StoredFlag(store, QString::fromLatin1(v.name));
    }
    for (const TextValue& v : kTexts) {
        const QString name = QString::fromLatin1(v.name);
        if (store.contains(name)) {
            settings.*v.value = ToBytes(TrimStoredText(StoredText(store, name)));
        }
    }
    for (const NumberValue& v : kNumbers) {
        settings.*v.value = StoredNumber(store, QString::fromLatin1(v.name));
    }
    settings.RecentFiles = StoredList(store, QString::fromLatin1(kRecentFiles));
    settings.UntickedEngines = StoredList(store, QString::fromLatin1(kUntickedEngines));
    settings.ColumnShares = StoredNumbers(store, QString::fromLatin1(kColumnShares));
    settings.ShownColumns = StoredList(store, QString::fromLatin1(kShownColumns));
    return settings;
}

void SaveSettings(const Settings& settings, const QString& screenSuffix, bool destroying) {
    QSettings store(QString::fromLatin1(kStoreOrganization),
                    QString::fromLatin1(kStoreApplication));
    store.beginGroup(QString::fromLatin1(kStoreSection));
    store.setValue(QStringLiteral("FormVersion"), QString::number(settings.FormVersion));

    store.setValue(QStringLiteral("Flags"), QString::fromLatin1(kNoFlags));
    if (settings.ShowCmd) {
        store.setValue(QStringLiteral("ShowCmd"), QString::number(*settings.ShowCmd));
    }
    if (settings.PixelsPerInch) {
        store.setValue(QStringLiteral("PixelsPerInch"), QString::number(*settings.PixelsPerInch));
    }
    store.setValue(QStringLiteral("MinMaxPos"), QString::fromLatin1(kNoMinMaxPos));
    store.setValue(QStringLiteral("MinMaxPos") + screenSuffix, QString::fromLatin1(kNoMinMaxPos));
    if (settings.NormPos) {
        const QString normPos = RectangleText(*settings.NormPos);
        store.setValue(QStringLiteral("NormPos"), normPos);
        store.setValue(QStringLiteral("NormPos") + screenSuffix, normPos);
    }
    store.setValue(QStringLiteral("Visible"),
                   destroying ? QStringLiteral("1") : QStringLiteral("0"));

    for (const BoolValue& v : kChecked) {
        if (const std::optional<bool>& flag = settings.*v.value) {
            store.setValue(QString::fromLatin1(v.name),
                           *flag ? QStringLiteral("True") : QStringLiteral("False"));
        }
    }
    for (const TextValue& v : kTexts) {
        if (const std::optional<std::string>& text = settings.*v.value) {
            store.setValue(QString::fromLatin1(v.name), ToQString(*text));
        }
    }
    for (const NumberValue& v : kNumbers) {
        if (const std::optional<int>& number = settings.*v.value) {
            store.setValue(QString::fromLatin1(v.name), QString::number(*number));
        }
    }
    if (settings.RecentFiles) {
        StoreList(store, QString::fromLatin1(kRecentFiles), *settings.RecentFiles);
    }
    if (settings.UntickedEngines) {
        StoreList(store, QString::fromLatin1(kUntickedEngines), *settings.UntickedEngines);
    }
    if (settings.ColumnShares) {
        store.setValue(QString::fromLatin1(kColumnShares), NumbersText(*settings.ColumnShares));
    }
    if (settings.ShownColumns) {
        StoreList(store, QString::fromLatin1(kShownColumns), *settings.ShownColumns);
    }
    store.endGroup();
    store.sync();
    CheckStore(store, true);
}

std::string OpenStoreKey(const std::string& keyPath) {
    QString group = ToQString(keyPath);
    group.replace('\\', '/');
    // No group is entered here, so the path counts from the store's top level. Jobs\Done becomes
    // the entry Jobs/Done/Default, and an empty path the entry Default.
    QSettings store(QString::fromLatin1(kStoreOrganization),
                    QString::fromLatin1(kStoreApplication));
    const QString name = group.isEmpty() ? QStringLiteral("Default") : group + "/Default";
    // A missing key and a key holding empty text give the caller the same answer; the missing one
    // exists from then on.
    if (!store.contains(name)) {
        store.setValue(name, QString());
        return {};
    }
    return ToBytes(store.value(name).toString());
}

} // namespace vestrel
