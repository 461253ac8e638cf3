// Handing an address to the desktop's default application, behind an interface tests replace.
#pragma once

#include <QString>
#include <QUrl>

namespace vestrel {

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    // Opens the address with the user's default application; the outcome is not examined.
    virtual void Open(const QUrl& url) = 0;
};

// The real opener: QDesktopServices.
class SystemOpener : public DesktopOpener {
public:
    void Open(const QUrl& url) override;
};

// True for an absolute http or https address with a host: the only outside addresses that
// may be handed to the opener.
bool IsWebAddress(const QUrl& url);

// Opens an address that came from outside (a harvested link) only when it is a web address,
// so a "file:" address or a local path is never opened or run. True when it was handed on.
bool OpenWebAddress(DesktopOpener& opener, const QString& address);

} // namespace vestrel
