// The window's settings store: a few user choices and the window's placement, kept in the
// user's own settings (group "Vestrel" of organisation "Brannock", application "Vestrel").
#pragma once

#include <QString>

class QMainWindow;
class QSettings;

namespace vestrel {

// The two dialogs whose starting folder is kept.
enum class StoredDialog { dlgDir, dlgOpen };

class FormStorage {
public:
    // Puts the stored placement and choices on the window. Run once, when the window is first
    // shown. A missing store or value leaves the window as it is; a value that cannot be
    // applied is skipped. Other failures of the store are thrown as vestrel::Error.
    void Restore(QMainWindow& window);

    // Writes placement and choices. Run when a close has been accepted (destroying = false) and
    // again while the window is destroyed (destroying = true), which writes only if nothing
    // was saved yet. Does nothing before Restore has run. Throws vestrel::Error when the store
    // cannot be written.
    void Save(QMainWindow& window, bool destroying);

    bool Restored() const { return restored_; }

    // The starting folders of the folder dialog (Get All) and the open dialog (Open). Only the
    // store fills them; the program itself never changes them.
    const QString& InitialDir(StoredDialog dialog) const;
    void SetInitialDir(StoredDialog dialog, const QString& folder);

    // The value names, as they appear in the store.
    static constexpr const char* kOrganization = "Brannock";
    static constexpr const char* kApplication = "Vestrel";
    static constexpr const char* kSection = "Vestrel";

private:
    void RestorePlacement(QMainWindow& window, const QSettings& store) const;
    void RestoreProperties(QMainWindow& window, const QSettings& store);
    static void SavePlacement(const QMainWindow& window, QSettings& store, bool destroying);
    void SaveProperties(const QMainWindow& window, QSettings& store) const;

    QString dirInitialDir_;
    QString openInitialDir_;
    bool restored_ = false;
    bool saved_ = false;
};

// The store's text for a stored choice: trimmed of leading and trailing blanks and control
// characters.
QString TrimStoredText(const QString& text);

} // namespace vestrel
