// The real main window on a temporary program folder, with scripted dialogs, a recording
// desktop opener and settings kept in a folder of the test run's own.
#pragma once

#include "common/line_file.h"
#include "gui/common/dialogs.h"
#include "gui/common/text_bytes.h"
#include "gui/gui_test_run.h"
#include "gui/window/link_opener.h"
#include "gui/window/main_window.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QTest>
#include <QUrl>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vestrel::test {

// One question or notice the window put to the user.
struct DialogCall {
    // "error", "message", "open", "save", "folder", "ask", "discard", "changed", "password",
    // "restore"
    QString kind;
    QString caption;
    QString text;   // message text, or the file dialog's filter
    QString detail; // the file dialog's initial folder, default suffix or root
};

// The answers to file and folder questions, first asked first answered; none left: cancelled.
// A save answer is chosen under the next entry of `filters` (Qt's form, "CSV Files (*.csv)");
// none left: under the filter list's first entry, as a dialog left alone does.
// The answers to "Save changes to <name>?" likewise; none left: Discard, as the window did
// before it asked.
struct DialogScript {
    std::vector<DialogCall> calls;
    std::deque<std::optional<QString>> answers;
    std::deque<QString> filters;
    std::deque<SaveChangesAnswer> choices;
    // The answers to an editor's "Discard the changes ...?"; none left: Discard.
    std::deque<bool> discards;
    // The answers to an editor's "The ... list was changed by another program."; none left:
    // Cancel.
    std::deque<ChangedListAnswer> changed;
    // The passwords typed when asked; none left: cancelled.
    std::deque<QString> passwords;
    // The answers to "Vestrel was closed during a search..."; none left: Restore only.
    std::deque<RestoreAnswer> restores;

    std::vector<DialogCall> Of(const QString& kind) const {
        std::vector<DialogCall> found;
        for (const DialogCall& call : calls) {
            if (call.kind == kind) {
                found.push_back(call);
            }
        }
        return found;
    }
};

class ScriptedDialogs : public Dialogs {
public:
    explicit ScriptedDialogs(DialogScript& script) : script_(script) {}

    void ShowError(const QString& caption, const QString& message) override {
        script_.calls.push_back({"error", caption, message, {}});
    }
    void ShowMessage(const QString& caption, const QString& text) override {
        script_.calls.push_back({"message", caption, text, {}});
    }
    std::optional<QString> OpenFileName(const QString& title, const QString& filter,
                                        const QString& initialDir) override {
        script_.calls.push_back({"open", title, filter, initialDir});
        return Next();
    }
    std::optional<SaveChoice> SaveFileName(const QString& title, const QString& filter,
                                           const QString& defaultSuffix) override {
        script_.calls.push_back({"save", title, filter, defaultSuffix});
        QString entry = filter.section(";;", 0, 0);
        if (!script_.filters.empty()) {
            entry = script_.filters.front();
            script_.filters.pop_front();
        }
        const std::optional<QString> path = Next();
        if (!path) {
            return std::nullopt;
        }
        return SaveChoice{*path, entry};
    }
    std::optional<QString> ExistingFolder(const QString& title, const QString& root) override {
        script_.calls.push_back({"folder", title, {}, root});
        return Next();
    }
    SaveChangesAnswer AskSaveChanges(const QString& caption, const QString& name) override {
        script_.calls.push_back(
            {"ask", caption, QStringLiteral("Save changes to %1?").arg(name), {}});
        if (script_.choices.empty()) {
            return SaveChangesAnswer::Discard;
        }
        const SaveChangesAnswer choice = script_.choices.front();
        script_.choices.pop_front();
        return choice;
    }
    bool AskDiscard(const QString& caption, const QString& text) override {
        script_.calls.push_back({"discard", caption, text, {}});
        if (script_.discards.empty()) {
            return true;
        }
        const bool discard = script_.discards.front();
        script_.discards.pop_front();
        return discard;
    }
    ChangedListAnswer AskListChanged(const QString& caption, const QString& text) override {
        script_.calls.push_back({"changed", caption, text, {}});
        if (script_.changed.empty()) {
            return ChangedListAnswer::Cancel;
        }
        const ChangedListAnswer answer = script_.changed.front();
        script_.changed.pop_front();
        return answer;
    }

    std::optional<QString> AskPassword(const QString& caption, const QString& text) override {
        script_.calls.push_back({"password", caption, text, {}});
        if (script_.passwords.empty()) {
            return std::nullopt;
        }
        QString password = script_.passwords.front();
        script_.passwords.pop_front();
        return password;
    }

    RestoreAnswer AskRestoreRun(const QString& caption, const QString& text) override {
        script_.calls.push_back({"restore", caption, text, {}});
        if (script_.restores.empty()) {
            return RestoreAnswer::RestoreOnly;
        }
        const RestoreAnswer answer = script_.restores.front();
        script_.restores.pop_front();
        return answer;
    }

private:
    std::optional<QString> Next() {
        std::optional<QString> answer;
        if (!script_.answers.empty()) {
            answer.swap(script_.answers.front());
            script_.answers.pop_front();
        }
        return answer;
    }

    DialogScript& script_;
};

// The keyring a test stands in: what it holds, whether it answers at all, and what was asked.
struct SecretScript {
    std::map<QString, QString> kept;
    bool answers = true; // false: no keyring on this desktop
    std::vector<QString> reads;
};

class ScriptedSecrets : public SecretStore {
public:
    explicit ScriptedSecrets(SecretScript& script) : script_(script) {}

    std::optional<QString> Read(const QString& key) override {
        script_.reads.push_back(key);
        const auto found = script_.kept.find(key);
        if (!script_.answers || found == script_.kept.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    bool Write(const QString& key, const QString& secret) override {
        if (!script_.answers) {
            return false;
        }
        script_.kept[key] = secret;
        return true;
    }
    void Remove(const QString& key) override { script_.kept.erase(key); }

private:
    SecretScript& script_;
};

// A program folder: the program file's path, its engine list, exclusion list and cache folder.
class ProgramFolder {
public:
    // With a name, the program folder is a folder of that name (any bytes) in the temporary one.
    explicit ProgramFolder(const std::string& name = {})
        : folder_(name.empty() ? dir_.Path() : dir_.Path() / name) {
        std::filesystem::create_directories(folder_ / "cache");
    }

    std::string ProgramFile() const { return File("Vestrel"); }
    std::string EngineListPath() const { return File("Vestrel.lst"); }
    std::string File(const std::string& name) const { return (folder_ / name).string(); }

    void WriteEngines(const std::vector<std::string>& lines) const {
        WriteLines(EngineListPath(), lines);
    }
    void WriteExclusions(const std::vector<std::string>& lines) const {
        WriteLines(File("exclude.lst"), lines);
    }
    std::string WriteFile(const std::string& name, const std::vector<std::string>& lines) const {
        WriteLines(File(name), lines);
        return File(name);
    }

private:
    TempDir dir_;
    std::filesystem::path folder_;
};

// The window with its dialogs answered by a script and its opener recorded.
class WindowUnderTest {
public:
    explicit WindowUnderTest(const ProgramFolder& folder)
        : window(std::make_unique<TfrmVestrel>(ToQString(folder.ProgramFile()))) {
        window->SetDialogs(std::make_unique<ScriptedDialogs>(script));
        // Journals in the program folder, never the user's data folder.
        window->SetJournalFolder(folder.File("journals"));
        // The run history in the program folder too.
        window->SetHistoryFile(folder.File("history.sqlite"));
        // Never the desktop's own keyring.
        window->SetSecretStore(std::make_unique<ScriptedSecrets>(secrets));
        previousOpener_ = SetDesktopOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    ~WindowUnderTest() { SetDesktopOpener(std::move(previousOpener_)); }
    WindowUnderTest(const WindowUnderTest&) = delete;
    WindowUnderTest& operator=(const WindowUnderTest&) = delete;

    void Start(const QStringList& arguments = {}) { window->FormCreate(arguments); }

    template <class T> T* Find(const QString& name) const { return window->findChild<T*>(name); }

    DialogScript script;
    SecretScript secrets;
    std::vector<QUrl> opened;
    std::unique_ptr<TfrmVestrel> window;

private:
    DesktopOpener previousOpener_;
};

// The window started on a program folder of its own that holds `engines` and, when given, an
// exclusion list.
struct StartedWindow {
    explicit StartedWindow(const std::vector<std::string>& engines,
                           const std::vector<std::string>& exclusions = {})
        : w(Written(folder, engines, exclusions)) {
        w.Start();
    }

    ProgramFolder folder;
    WindowUnderTest w;

private:
    static const ProgramFolder& Written(const ProgramFolder& folder,
                                        const std::vector<std::string>& engines,
                                        const std::vector<std::string>& exclusions) {
        folder.WriteEngines(engines);
        if (!exclusions.empty()) {
            folder.WriteExclusions(exclusions);
        }
        return folder;
    }
};

} // namespace vestrel::test
