/*
 * Turns the index of a command or a row state into a picture. The index selects an icon name from
 * a fixed table, ThemePicture resolves that name in the icon theme or else in the images built
 * into the program, and the calling function renders it at its own fixed size. An index outside
 * the table, or a name found nowhere, travels through as an empty result rather than an error.
 * UseIconTheme decides which theme is searched, so it belongs before the first picture: pixmaps
 * already rendered don't follow a later change.
 */
#include "gui/window/pictures.h"

#include <QFile>
#include <QImage>
#include <QStringList>
#include <array>

// The resource lives in a static library, so its registration must be pulled in by hand;
// Q_INIT_RESOURCE may not stand inside a namespace.
static void InitPictureResource() {
    Q_INIT_RESOURCE(pictures);
}

namespace vestrel {
namespace {

// The sizes built into the program (cmake/Pictures.cmake).
constexpr std::array<int, 4> kBuiltInSizes = {22, 32, 48, 64};

constexpr const char* kThemeName = "oxygen";
constexpr const char* kThemeFolder = "/usr/share/icons";

// By index, as the command strip uses them.
constexpr std::array<const char*, kCommandPictureCount> kCommandNames = {
    "document-new",               // 0 New
    "document-open",              // 1 Open
    "document-save",              // 2 Save
    "application-exit",           // 3 Exit
    "edit-copy",                  // 4 Copy
    "edit-delete",                // 5 Del
    "internet-web-browser",       // 6 Launch
    "list-remove",                // 7 Exclude
    "system-search",              // 8 Go
    "process-stop",               // 9 Stop
    "configure",                  // 10 Engines
    "view-filter",                // 11 Exclusions
    "dialog-ok-apply",            // 12 Verify Links
    "download",                   // 13 Get All
    "help-contents",              // 14 Contents
    "help-about",                 // 15 About
    "applications-internet",      // 16 Website
    "document-export",            // 17 Export
    "document-import",            // 18 Import
    "document-save-as",           // 19 Save As
    "document-open-recent",       // 20 Recent
    "view-history",               // 21 Last run
    "preferences-system-network", // 22 Settings
};

constexpr std::array<const char*, kRowPictureCount> kRowNames = {
    "task-ongoing",  // 0 pending
    "task-complete", // 1 passed
    "task-reject",   // 2 failed
};

// Gives an empty name for an index outside the table, such as -1 or 3 for the row states. The test
// is made on the signed value, since -1 cast to size_t would become a huge offset.
template <size_t N> QString NameAt(const std::array<const char*, N>& names, int index) {
    if (index < 0 || index >= static_cast<int>(N)) {
        return {};
    }
    return QString::fromLatin1(names[size_t(index)]);
}

} // namespace

void UseIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    // The folder goes last, so paths already set are searched before it, and the test keeps a
    // repeated call from adding it twice.
    if (!paths.contains(kThemeFolder)) {
        paths << kThemeFolder;
        QIcon::setThemeSearchPaths(paths);
    }
    QIcon::setThemeName(kThemeName);
    // Searched for names that the chosen theme lacks.
    QIcon::setFallbackThemeName("hicolor");
    // These paths are for loose image files that belong to no theme.
    QStringList fallback = QIcon::fallbackSearchPaths();
    if (!fallback.contains("/usr/share/pixmaps")) {
        fallback << "/usr/share/pixmaps";
        QIcon::setFallbackSearchPaths(fallback);
    }
}

QIcon ThemePicture(const QString& name) {
    if (QIcon::hasThemeIcon(name)) {
        return QIcon::fromTheme(name);
    }
    // A static initialiser runs once, so the resource is registered at the first name the theme
    // lacks and not again. The comma expression merely gives the call a value to store.
    static const bool registered = (InitPictureResource(), true);
    (void)registered;
    QIcon icon;
    // For "download" this tries :/pictures/22/download.png, then 32, 48 and 64. Sizes without a
    // file are skipped, and if none exists the icon stays empty.
    for (const int size : kBuiltInSizes) {
        const QString file = QStringLiteral(":/pictures/%1/%2.png").arg(size).arg(name);
        if (QFile::exists(file)) {
            icon.addFile(file, QSize(size, size));
        }
    }
    return icon;
}

QString CommandPictureName(int index) {
    return NameAt(kCommandNames, index);
}

QString RowPictureName(int imageIndex) {
    return NameAt(kRowNames, imageIndex);
}

QPixmap CommandPicture(int index) {
    const QString name = CommandPictureName(index);
    if (name.isEmpty()) {
        return {};
    }
    return ThemePicture(name).pixmap(kCommandPictureSize, kCommandPictureSize);
}

QPixmap GreyPicture(const QPixmap& coloured) {
    if (coloured.isNull()) {
        return {};
    }
    // The loop below reads each pixel as a 32-bit QRgb with colours not multiplied by alpha, which
    // this format guarantees.
    QImage image = coloured.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // qGray weighs red, green and blue 11:16:5, so pure red (255, 0, 0) becomes 87 in all
            // three channels. Alpha is carried over, which keeps soft edges and transparent areas.
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(image);
}

// The grey copy is shown at rest and the coloured one while the pointer is over the button, as Qt
// then asks for the Active mode. Without a picture the icon stays null.
QIcon CommandIcon(int index) {
    const QPixmap coloured = CommandPicture(index);
    QIcon icon;
    if (coloured.isNull()) {
        return icon;
    }
    icon.addPixmap(GreyPicture(coloured), QIcon::Normal);
    icon.addPixmap(coloured, QIcon::Active);
    return icon;
}

QIcon RowPicture(int imageIndex) {
    const QString name = RowPictureName(imageIndex);
    if (name.isEmpty()) {
        return {};
    }
    // Rendered to one fixed-size pixmap, so the resulting icon no longer depends on the theme.
    const QPixmap picture = ThemePicture(name).pixmap(kRowPictureSize, kRowPictureSize);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

} // namespace vestrel
