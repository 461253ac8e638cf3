/*
 * Screens outside addresses before they reach the desktop: the text is trimmed and parsed
 * leniently, and the opener is called only if the resulting URL passes IsWebAddress.
 */
#include "app/desktop_opener.h"

#include <QDesktopServices>

namespace vestrel {

void SystemOpener::Open(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool OpenWebAddress(DesktopOpener& opener, const QString& address) {
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!IsWebAddress(url)) {
        return false;
    }
    opener.Open(url);
    return true;
}

} // namespace vestrel
