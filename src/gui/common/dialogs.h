// The window's boxes and file pickers behind one interface, so tests can answer them.
#pragma once

#include "gui/common/editor_support_dialog.h"

#include <QString>
#include <optional>

class QWidget;

namespace vestrel {

// The answers to "Save changes to <name>?".
enum class SaveChangesAnswer { Save, Discard, Cancel };

// The answers to "Vestrel was closed during a search. Restore the N rows found and go on?".
enum class RestoreAnswer { GoOn, RestoreOnly, Discard };

// A file to write and the entry of the filter list it was chosen under.
struct SaveChoice {
    QString Path;
    QString Filter; // in Qt's form, as the filter list gives it: "CSV Files (*.csv)"
};

// Every question or notice the window puts to the user. Add a method here for a new kind of
// box, and its answer to the tests' scripted dialogs.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Error icon, one OK button.
    virtual void ShowError(const QString& caption, const QString& message) = 0;
    // No icon, one OK button.
    virtual void ShowMessage(const QString& caption, const QString& text) = 0;
    // An existing file; nothing when cancelled. `filter` is in Qt's form (see QtFileFilter).
    virtual std::optional<QString> OpenFileName(const QString& title, const QString& filter,
                                                const QString& initialDir) = 0;
    // A file to write and the filter it was chosen under (the first entry unless the user
    // picked another). `defaultSuffix` (without the dot) is added to a name typed without one;
    // once the user picks an entry of a single suffix ("*.csv"), that suffix takes its place.
    // An existing file is chosen without a question: every save of the window replaces it.
    virtual std::optional<SaveChoice> SaveFileName(const QString& title, const QString& filter,
                                                   const QString& defaultSuffix) = 0;
    virtual std::optional<QString> ExistingFolder(const QString& title, const QString& root) = 0;
    // "Save changes to <name>?" with Save, Discard and Cancel; closing the box is Cancel.
    virtual SaveChangesAnswer AskSaveChanges(const QString& caption, const QString& name) = 0;
    // An editor's "Discard the changes ...?" with Discard and Cancel; true for Discard.
    virtual bool AskDiscard(const QString& caption, const QString& text) = 0;
    // An editor's "The ... list was changed by another program." with Reload, Overwrite and
    // Cancel.
    virtual ChangedListAnswer AskListChanged(const QString& caption, const QString& text) = 0;
    // A password, typed hidden; nothing when cancelled.
    virtual std::optional<QString> AskPassword(const QString& caption, const QString& text) = 0;
    // A run cut short: "Restore and go on", "Restore only" or "Discard"; closing the box is
    // Restore only, which loses nothing.
    virtual RestoreAnswer AskRestoreRun(const QString& caption, const QString& text) = 0;
};

// The real boxes: QMessageBox and QFileDialog, owned by `parent`. A box asked for before the
// window is shown (start-up) stands in the middle of the screen.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}

    void ShowError(const QString& caption, const QString& message) override;
    void ShowMessage(const QString& caption, const QString& text) override;
    std::optional<QString> OpenFileName(const QString& title, const QString& filter,
                                        const QString& initialDir) override;
    std::optional<SaveChoice> SaveFileName(const QString& title, const QString& filter,
                                           const QString& defaultSuffix) override;
    std::optional<QString> ExistingFolder(const QString& title, const QString& root) override;
    SaveChangesAnswer AskSaveChanges(const QString& caption, const QString& name) override;
    bool AskDiscard(const QString& caption, const QString& text) override;
    ChangedListAnswer AskListChanged(const QString& caption, const QString& text) override;
    std::optional<QString> AskPassword(const QString& caption, const QString& text) override;
    RestoreAnswer AskRestoreRun(const QString& caption, const QString& text) override;

private:
    QWidget* parent_;
};

// A filter written as "Description|patterns|Description|patterns" in Qt's form
// "Description (patterns);;...". "*.*" means every file, so it becomes "*".
QString QtFileFilter(const QString& pipeFilter);

// The suffix of a filter entry of one pattern "*.suffix" ("CSV Files (*.csv)": "csv"); empty
// for an entry of several patterns or of any other kind.
QString FilterSuffix(const QString& qtFilterEntry);

} // namespace vestrel
