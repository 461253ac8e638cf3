/*
 * Every address accepted here ends in OpenWithDesktop, which asks the replaceable opener or, when
 * that is empty, Qt; the web and mail functions put a scheme check in front.
 */
#include "gui/window/link_opener.h"

#include <QDesktopServices>

namespace vestrel {

namespace {

// Built on first use, so an opener can be set even during static initialisation.
DesktopOpener& CurrentOpener() {
    static DesktopOpener opener;
    return opener;
}

bool HasScheme(const QUrl& url, const char* scheme) {
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

} // namespace

DesktopOpener SetDesktopOpener(DesktopOpener opener) {
    DesktopOpener previous = std::move(CurrentOpener());
    CurrentOpener() = std::move(opener);
    return previous;
}

bool OpenWithDesktop(const QUrl& url) {
    const DesktopOpener& opener = CurrentOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

bool IsWebAddress(const QUrl& url) {
    // The host test refuses forms such as "http:page", which have the right scheme but name no
    // server.
    return url.isValid() && (HasScheme(url, "http") || HasScheme(url, "https")) &&
           !url.host().isEmpty();
}

bool OpenWebAddress(const QUrl& url) {
    return IsWebAddress(url) && OpenWithDesktop(url);
}

bool OpenWebOrMailAddress(const QUrl& url) {
    if (url.isValid() && HasScheme(url, "mailto")) {
        return OpenWithDesktop(url);
    }
    return OpenWebAddress(url);
}

} // namespace vestrel
