// The window's saved-search commands (New, Open, Save, Save As, the recent searches), the
// question before unsaved changes are set aside, and the export of the rows.
#include "common/program_paths.h"
#include "documents/details_file.h"
#include "documents/export_formats.h"
#include "documents/saved_search.h"
#include "gui/common/text_bytes.h"
#include "gui/window/file_name_edit.h"
#include "gui/window/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <filesystem>
#include <system_error>

namespace vestrel {
namespace {

constexpr const char* kTitle = "Vestrel";
constexpr const char* kSaveFilter = "Vestrel (*.vsrk)|*.vsrk";
constexpr const char* kOpenFilter = "Vestrel Files (*.vsrk)|*.vsrk|All Files (*.*)|*.*";
constexpr const char* kSearchSuffix = "vsrk";
constexpr const char* kUntitled = "Untitled";
constexpr int kRecentCount = 6;

// Anything at the path but a folder counts as a file to open.
bool IsOpenableFile(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// The format of the dialog entry the user chose; the first one (HTML) for an entry the table
// does not hold.
const ExportFormat& ChosenFormat(const QString& qtFilterEntry) {
    for (const ExportFormat& format : ExportFormats()) {
        if (QtFileFilter(ToQString(format.Filter)) == qtFilterEntry) {
            return format;
        }
    }
    return HtmlExportFormat();
}

} // namespace

// Every command here changes or reads the whole row list, so none runs beside a long operation
// that walks it.

void TfrmVestrel::btnNewClick() {
    Guarded([this] {
        RunLongCommand([this] {
            if (MaySetSearchAside()) {
                ClearSearch();
            }
        });
    });
}

void TfrmVestrel::btnOpenClick() {
    Guarded([this] {
        RunLongCommand([this] {
            if (!MaySetSearchAside()) {
                return;
            }
            const std::optional<QString> path = dialogs_->OpenFileName(
                kTitle, QtFileFilter(kOpenFilter), formStorage_.InitialDir(StoredDialog::dlgOpen));
            if (path) {
                OpenSearch(ToBytes(*path));
            }
        });
    });
}

void TfrmVestrel::btnSaveClick() {
    Guarded([this] {
        RunLongCommand([this] {
            if (!session_->CurrentSearchFile().empty()) {
                SaveSearch(session_->CurrentSearchFile());
                return;
            }
            SaveSearchAs();
        });
    });
}

void TfrmVestrel::btnSaveAsClick() {
    Guarded([this] { RunLongCommand([this] { SaveSearchAs(); }); });
}

bool TfrmVestrel::SaveSearchAs() {
    const std::optional<SaveChoice> choice =
        dialogs_->SaveFileName(kTitle, QtFileFilter(kSaveFilter), kSearchSuffix);
    if (!choice) {
        return false;
    }
    SaveSearch(ToBytes(choice->Path));
    return true;
}

// A failed save throws on through the command, which then goes no further: nothing is lost.
bool TfrmVestrel::MaySetSearchAside() {
    if (!HasUnsavedChanges()) {
        return true;
    }
    const std::string& current = session_->CurrentSearchFile();
    const QString name = current.empty() ? QString(kUntitled) : ToQString(FileNamePart(current));
    switch (dialogs_->AskSaveChanges(applicationTitle_, name)) {
    case SaveChangesAnswer::Save:
        if (current.empty()) {
            return SaveSearchAs();
        }
        SaveSearch(current);
        return true;
    case SaveChangesAnswer::Discard:
        return true;
    case SaveChangesAnswer::Cancel:
        break;
    }
    return false;
}

bool TfrmVestrel::HasUnsavedChanges() const {
    return session_->Rows().Revision() != savedRevision_ || txtKeywords_->text() != savedKeywords_;
}

void TfrmVestrel::MarkSaved() {
    savedRevision_ = session_->Rows().Revision();
    savedKeywords_ = txtKeywords_->text();
    ShowCaption();
}

void TfrmVestrel::ShowCaption() {
    const std::string& current = session_->CurrentSearchFile();
    QString caption =
        current.empty() ? QString(kTitle) : ToQString(FileNamePart(current)) + " : " + kTitle;
    if (HasUnsavedChanges()) {
        caption.prepend('*');
    }
    if (windowTitle() != caption) {
        setWindowTitle(caption);
    }
}

QStringList TfrmVestrel::RecentFiles() const {
    return formStorage_.RecentFiles();
}

void TfrmVestrel::RememberRecent(const std::string& path) {
    QStringList files = formStorage_.RecentFiles();
    const QString file = ToQString(path);
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kRecentCount) {
        files.removeLast();
    }
    formStorage_.SetRecentFiles(files);
}

// Filled as the menu opens (an entry's own command may change the list under it). Each entry
// opens its file as Open does, after the same question about unsaved changes.
void TfrmVestrel::FillRecentMenu() {
    recentMenu_->clear();
    const QStringList files = formStorage_.RecentFiles();
    if (files.isEmpty()) {
        recentMenu_->addAction("No recent searches")->setEnabled(false);
        return;
    }
    int number = 0;
    for (const QString& file : files) {
        ++number;
        QString text = file;
        text.replace('&', "&&");
        QAction* action = recentMenu_->addAction(QStringLiteral("&%1  %2").arg(number).arg(text));
        action->setData(file);
        connect(action, &QAction::triggered, this, [this, file] {
            Guarded([this, &file] {
                RunLongCommand([this, &file] {
                    if (MaySetSearchAside()) {
                        OpenSearch(ToBytes(file));
                    }
                });
            });
        });
    }
}

void TfrmVestrel::btnExportClick() {
    Guarded([this] {
        RunLongCommand([this] {
            const ExportFormat& first = HtmlExportFormat();
            const std::optional<SaveChoice> choice = dialogs_->SaveFileName(
                kTitle, QtFileFilter(ToQString(ExportFilterList())), ToQString(first.Suffix));
            if (choice) {
                const ExportTarget target =
                    ChooseExportTarget(ToBytes(choice->Path), ChosenFormat(choice->Filter));
                const ResultList& rows = session_->Rows();
                ExportRows(target.Path, *target.Format, ToBytes(txtKeywords_->text()), rows.Rows(),
                           *this, [&rows](size_t row) { return rows.DetailsAt(row); });
            }
        });
    });
}

void TfrmVestrel::ClearSearch() {
    session_->SetCurrentSearchFile({});
    SetApplicationTitle(kTitle);
    txtKeywords_->clear();
    feFilename_->setText(QString());
    // Already ticked emits nothing, so the handler is run as well: the fields follow the mode.
    chkSingle_->setChecked(true);
    chkSingleClick();
    session_->Rows().Clear();
    session_->SetJournalAside();
    showPassCounts_ = false;
    MarkSaved();
}

void TfrmVestrel::ShowCurrentSearchFile(const std::string& path) {
    const QString name = ToQString(FileNamePart(path));
    SetApplicationTitle(name);
    session_->SetCurrentSearchFile(path);
    RememberRecent(path);
    MarkSaved();
}

void TfrmVestrel::SaveSearch(const std::string& path) {
    SearchDocument document;
    document.Keywords = ToBytes(txtKeywords_->text());
    document.PhraseFile = ToBytes(feFilename_->text());
    document.Single = chkSingle_->isChecked();
    document.Whole = chkWhole1_->isChecked() || chkWhole2_->isChecked();
    document.AutoVerify = chkAutoV_->isChecked();
    // A failed write throws here, before the file is made current. The rows go to the file
    // from the list itself: no copy of them.
    WriteSearchFile(path, document, session_->Rows().Rows());
    // The rows' details beside it (a details file of rows no longer there goes).
    WriteDetailsFile(path, session_->Rows());
    // Saved, the rows no longer need the journal of the run that found them.
    session_->SetJournalAside();
    ShowCurrentSearchFile(path);
}

// The search is cleared first and whatever the file held is shown, but the file becomes the
// current one only once it has been read whole: Save must never replace a file that did not
// open as a saved search without asking for a name.
void TfrmVestrel::OpenSearch(const std::string& path) {
    if (!IsOpenableFile(path)) {
        return;
    }
    ClearSearch();
    SearchWithDetails opened = ReadSearchWithDetails(path);
    SearchFileReading& reading = opened.Reading;
    SearchDocument& document = reading.Document;

    // A short file keeps the header values it did hold.
    const int read = reading.HeaderLinesRead;
    if (read >= 1) {
        txtKeywords_->setText(ToQString(document.Keywords));
    }
    if (read >= 2) {
        feFilename_->setText(ToQString(document.PhraseFile));
    }
    if (read >= 3) {
        (document.Single ? chkSingle_ : chkMulti_)->setChecked(true);
        chkSingleClick();
        chkMultiClick();
    }
    if (read >= 4) {
        chkWhole1_->setChecked(document.Whole);
        chkWhole2_->setChecked(document.Whole);
    }
    if (read >= 5) {
        chkAutoV_->setChecked(document.AutoVerify);
    }
    // The rows move into the list as one block: no copy, one notice to the view.
    for (ResultRow& row : document.Rows) {
        row.ImageIndex = kImagePending;
    }
    // The reader filled the store the list takes over: no record per row on the way.
    session_->Rows().AppendRows(std::move(document.Rows), std::move(opened.Details));
    reading.ThrowIfFailed();
    ShowCurrentSearchFile(path);
}

} // namespace vestrel
