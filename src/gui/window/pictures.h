// The window's pictures, taken from the icon theme by name, or where the theme lacks one from
// the copies built into the program: the command pictures by index (coloured and grey), and the
// result rows' pictures.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vestrel {

inline constexpr int kCommandPictureCount = 23;
inline constexpr int kCommandPictureSize = 48;
inline constexpr int kRowPictureCount = 3;
inline constexpr int kRowPictureSize = 22;

// Points Qt at the icon theme the set-up installs. Safe to call more than once.
void UseIconTheme();

// The picture of that theme name: the theme's where it has one, else the built-in copy; an
// empty icon when neither has it.
QIcon ThemePicture(const QString& name);

// The theme name of command picture `index`; empty outside 0..21.
QString CommandPictureName(int index);
// The theme name of row picture `imageIndex` (0 pending, 1 passed, 2 failed); empty outside.
QString RowPictureName(int imageIndex);

// The coloured command picture at 48x48; a null pixmap when the theme lacks it.
QPixmap CommandPicture(int index);
// The same picture in grey, transparency kept.
QPixmap GreyPicture(const QPixmap& coloured);
// Grey while idle, coloured while the pointer is over the button (QIcon's Active mode).
QIcon CommandIcon(int index);

// An empty icon for an index outside the three.
QIcon RowPicture(int imageIndex);

} // namespace vestrel
