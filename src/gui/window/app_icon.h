// The application's own icon, built into the program as a resource.
#pragma once

#include <QIcon>

namespace vestrel {

// The window and about box picture; the desktop entry installs the same drawing.
QIcon ApplicationIcon();

} // namespace vestrel
