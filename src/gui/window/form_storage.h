// The window's side of the settings store: puts the stored placement and choices on the window
// and gathers them again; the store itself is app/settings_store.
#pragma once

#include "gui/window/settings_store.h"
#include "session/settings.h"

#include <QString>
#include <QStringList>

class QMainWindow;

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

    // The saved searches last saved or opened, newest first; the window keeps it up to date.
    const QStringList& RecentFiles() const { return recentFiles_; }
    void SetRecentFiles(const QStringList& files) { recentFiles_ = files; }

private:
    void RestorePlacement(QMainWindow& window, const Settings& settings) const;
    void RestoreProperties(QMainWindow& window, const Settings& settings);

    QString dirInitialDir_;
    QString openInitialDir_;
    QStringList recentFiles_;
    bool restored_ = false;
    bool saved_ = false;
};

} // namespace vestrel
