#include "gui/window/app_icon.h"

#include <QString>

// The resource lives in a static library, so its registration must be pulled in by hand;
// Q_INIT_RESOURCE may not stand inside a namespace.
static void InitAppIconResource() {
    Q_INIT_RESOURCE(app_icon);
}

namespace vestrel {

QIcon ApplicationIcon() {
    static const bool registered = (InitAppIconResource(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/icons/vestrel.svg"));
}

} // namespace vestrel
