// Hands documents and web addresses to the desktop's default application, through one
// replaceable opener so tests can see what would have been opened.
#pragma once

#include <QUrl>
#include <functional>

namespace vestrel {

// Opens a URL with the desktop's default handler; the answer is whether the desktop took it.
using DesktopOpener = std::function<bool(const QUrl&)>;

// Puts a new opener in place (an empty one restores the desktop's) and returns the old one.
DesktopOpener SetDesktopOpener(DesktopOpener opener);

// Opens whatever it is given: only for addresses the program builds itself (the user guide).
bool OpenWithDesktop(const QUrl& url);

// Web addresses come from outside (harvested links, page text), so only http and https go to
// the browser; anything else (file:, a local path, a script scheme) is refused.
bool IsWebAddress(const QUrl& url);
bool OpenWebAddress(const QUrl& url);

// As OpenWebAddress, also letting mailto: through, for the mail link of the about box.
bool OpenWebOrMailAddress(const QUrl& url);

} // namespace vestrel
