// The user's settings store (group "Vestrel" of organisation "Brannock", application "Vestrel"):
// the one place that reads and writes it. The window copies values to and from its controls.
#pragma once

#include "session/settings.h"

#include <QString>
#include <string>

namespace vestrel {

// The store's names.
inline constexpr const char* kStoreOrganization = "Brannock";
inline constexpr const char* kStoreApplication = "Vestrel";
inline constexpr const char* kStoreSection = "Vestrel";

// Reads what the store holds; `screenSuffix` ("(<width>x<height>)") picks the placement kept for
// this screen size when there is one. Creates the maker's level when it is missing. A value
// that cannot be read is left empty. Throws vestrel::Error when the store cannot be opened.
Settings LoadSettings(const QString& screenSuffix);

// Writes every value that is set, and the placement twice (plain and for this screen size), as
// the texts the store has always held. `destroying` tells which way the window went ("Visible").
// Throws vestrel::Error when the store cannot be written.
void SaveSettings(const Settings& settings, const QString& screenSuffix, bool destroying);

// The completion signal's keys: a key is a group ("\" becomes "/") whose default value is the
// entry "Default". Opening a missing key creates it, empty.
std::string OpenStoreKey(const std::string& keyPath);

// The store's text for a stored choice: trimmed of leading and trailing blanks and control
// characters.
QString TrimStoredText(const QString& text);

} // namespace vestrel
