// The main window's commands: the mode boxes, the row commands, Go and Stop, Import, the
// phrase-file browser, and the slots that the other commands' work is wired into.
#include "engines/engine_list.h"
#include "gui/common/text_bytes.h"
#include "gui/search/last_run_dialog.h"
#include "gui/window/command_button.h"
#include "gui/window/file_name_edit.h"
#include "gui/window/help_commands.h"
#include "gui/window/link_opener.h"
#include "gui/window/main_window.h"
#include "gui/window/network_settings_dialog.h"
#include "gui/window/result_view.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace vestrel {
namespace {

constexpr const char* kSearchListFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
constexpr const char* kCaFileFilter =
    "Certificate Files (*.pem;*.crt)|*.pem;*.crt|All Files (*.*)|*.*";
constexpr const char* kImportFilter = "Vestrel Import Files (*.vsri)|*.vsri|All Files (*.*)|*.*";
constexpr const char* kNotLaunchedText = "Only http and https links are launched";
constexpr const char* kOpenerFailedText = "The desktop found no program to open the link";

} // namespace

void TfrmVestrel::ConnectCommands() {
    connect(chkSingle_, &QCheckBox::toggled, this, &TfrmVestrel::chkSingleClick);
    connect(chkMulti_, &QCheckBox::toggled, this, &TfrmVestrel::chkMultiClick);
    connect(feFilename_, &FileNameEdit::BrowseRequested, this, &TfrmVestrel::feFilenameBrowse);
    connect(lvResults_, &QAbstractItemView::doubleClicked, this, &TfrmVestrel::lvResultsDblClick);
    // The next pass or search takes the settings as they stand when it starts.
    const auto takeSettings = [this] {
        session_->Apply(ShownRunSettings());
        ApplyHistory();
    };
    connect(settingsDialog_, &NetworkSettingsDialog::Changed, this, takeSettings);
    connect(txtProxy_, &QLineEdit::editingFinished, this, &TfrmVestrel::TakeProxyAddress);
    connect(settingsDialog_, &NetworkSettingsDialog::BrowseProxyList, this,
            &TfrmVestrel::BrowseProxyList);
    connect(chkResultsOnly_, &QCheckBox::toggled, this, takeSettings);
    connect(sePages_, &QSpinBox::valueChanged, this, takeSettings);
    takeSettings();
    connect(settingsDialog_->CaFileBrowse(), &QToolButton::clicked, this, [this] {
        Guarded([this] {
            const std::optional<QString> file =
                dialogs_->OpenFileName("CA certificates", QtFileFilter(kCaFileFilter), QString());
            if (file) {
                settingsDialog_->CaFile()->setText(*file);
            }
        });
    });
    connect(btnSettings_, &QToolButton::clicked, this, [this] {
        settingsDialog_->show();
        settingsDialog_->raise();
        settingsDialog_->activateWindow();
    });

    const std::pair<CommandButton*, void (TfrmVestrel::*)()> commands[] = {
        {btnNew_, &TfrmVestrel::btnNewClick},
        {btnOpen_, &TfrmVestrel::btnOpenClick},
        {btnSave_, &TfrmVestrel::btnSaveClick},
        {btnSaveAs_, &TfrmVestrel::btnSaveAsClick},
        {btnExport_, &TfrmVestrel::btnExportClick},
        {btnExit_, &TfrmVestrel::btnExitClick},
        {btnCopy_, &TfrmVestrel::btnCopyClick},
        {btnDel_, &TfrmVestrel::btnDelClick},
        {btnLaunch_, &TfrmVestrel::lvResultsDblClick},
        {btnExclude_, &TfrmVestrel::btnExcludeClick},
        {btnGo_, &TfrmVestrel::btnGoClick},
        {btnStop_, &TfrmVestrel::btnStopClick},
        {btnLearn_, &TfrmVestrel::btnLearnClick},
        {btnEditEngines_, &TfrmVestrel::btnEditEnginesClick},
        {JvTransparentButton1_, &TfrmVestrel::JvTransparentButton1Click},
        {btnExclusionsEditor_, &TfrmVestrel::btnExclusionsEditorClick},
        {btnVerify_, &TfrmVestrel::btnVerifyClick},
        {btnGetAll_, &TfrmVestrel::btnGetAllClick},
        {btnContents_, &TfrmVestrel::btnContentsClick},
        {btnAbout_, &TfrmVestrel::btnAboutClick},
        {btnWebsite_, &TfrmVestrel::btnWebsiteClick},
    };
    for (const auto& [button, slot] : commands) {
        connect(button, &QToolButton::clicked, this, slot);
    }
    connect(btnLastRun_, &QToolButton::clicked, this, &TfrmVestrel::btnLastRunClick);
    connect(btnHistory_, &QToolButton::clicked, this, &TfrmVestrel::btnHistoryClick);
}

// Mode boxes: each runs on every change of its own box. Setting a box to the state it already
// has emits nothing, so the pair settles after at most one round.

void TfrmVestrel::chkSingleClick() {
    Guarded([this] {
        if (chkSingle_->isChecked()) {
            chkMulti_->setChecked(false);
            feFilename_->setEnabled(false);
            chkWhole2_->setEnabled(false);
            txtKeywords_->setEnabled(true);
            chkWhole1_->setEnabled(true);
        } else {
            chkMulti_->setChecked(true);
            chkMultiClick();
        }
    });
}

void TfrmVestrel::chkMultiClick() {
    Guarded([this] {
        if (chkMulti_->isChecked()) {
            chkSingle_->setChecked(false);
            txtKeywords_->setEnabled(false);
            chkWhole1_->setEnabled(false);
            chkWhole2_->setEnabled(true);
            feFilename_->setEnabled(true);
        } else {
            chkSingle_->setChecked(true);
            chkSingleClick();
        }
    });
}

// Row commands: every selected row, in the list's order, or nothing at all. In a merged view a
// result's line stands for its rows and a domain's line for its results' rows.

// Several addresses go to the clipboard one per line.
void TfrmVestrel::btnCopyClick() {
    Guarded([this] {
        const std::vector<int> rows = SelectedRows();
        if (rows.empty()) {
            return;
        }
        QStringList addresses;
        for (const int row : rows) {
            addresses << ToQString(session_->Rows().At(size_t(row)).Url);
        }
        QGuiApplication::clipboard()->setText(addresses.join('\n'));
    });
}

// Del changes the rows a long operation may be walking, so it waits its turn. The rows go from
// the last up, so the indices of those still to go stay right.
void TfrmVestrel::btnDelClick() {
    Guarded([this] {
        if (SelectedRow() < 0) {
            return;
        }
        RunLongCommand([this] {
            const std::vector<int> rows = SelectedRows();
            if (!rows.empty() && rows.size() == session_->Rows().Count()) {
                session_->Rows().Clear();
            } else {
                for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
                    session_->Rows().Remove(size_t(*row));
                }
            }
            // A merged view shown loses the deleted lines at once, not at its next remake.
            RefreshMerged();
        });
    });
}

// A harvested address is outside input: only a web address goes to the desktop's opener. The
// status says why a row was not opened, and is cleared again by the next launch that works.
void TfrmVestrel::lvResultsDblClick() {
    Guarded([this] {
        const std::vector<std::string> addresses = LaunchAddresses();
        if (addresses.empty()) {
            return;
        }
        const char* failure = nullptr;
        for (const std::string& address : addresses) {
            const QUrl url = ToWebUrl(address);
            if (!IsWebAddress(url)) {
                failure = kNotLaunchedText;
            } else if (!OpenWebAddress(url)) {
                failure = kOpenerFailedText;
            }
        }
        if (failure != nullptr) {
            SetStatusText(failure);
        } else if (statusText_ == kNotLaunchedText || statusText_ == kOpenerFailedText) {
            SetStatusText("");
        }
    });
}

void TfrmVestrel::btnExitClick() {
    close();
}

RunSettings TfrmVestrel::ShownRunSettings() const {
    RunSettings settings;
    settings.ParallelRequests = seParallel_->value();
    settings.PerHost = sePerHost_->value();
    settings.UserAgent = ToBytes(txtAgent_->text().trimmed());
    settings.TimeLimitMinutes = seTimeLimit_->value();
    settings.SizeLimitMegabytes = seSizeLimit_->value();
    settings.RememberCheckHours = seRememberChecks_->value();
    settings.ResultsOnly = chkResultsOnly_->isChecked();
    settings.EnginePause = std::chrono::seconds(sePause_->value());
    settings.ResultPages = sePages_->value();
    settings.Proxy = ShownProxy();
    settings.Style = settingsDialog_->ShownStyle();
    settings.KeepCookies = settingsDialog_->KeepCookies()->isChecked();
    settings.CaFile = ToBytes(settingsDialog_->CaFile()->text().trimmed());
    settings.AcceptLanguage = settingsDialog_->ShownAcceptLanguage();
    return settings;
}

// Go and Stop.

void TfrmVestrel::btnGoClick() {
    Guarded([this] {
        RunLongCommand([this] {
            if (!ProxyReady()) {
                return;
            }
            SearchRequest request;
            request.Keywords = ToBytes(txtKeywords_->text());
            request.PhraseFile = ToBytes(feFilename_->text());
            request.MultiMode = chkMulti_->isChecked();
            request.Whole1 = chkWhole1_->isChecked();
            request.Whole2 = chkWhole2_->isChecked();
            request.AutoVerify = chkAutoV_->isChecked();
            request.KeepPages = true;
            std::vector<bool> ticked;
            for (int i = 0; i < lbEngines_->count(); ++i) {
                ticked.push_back(IsEngineTicked(size_t(i)));
            }
            request.Ticked = std::move(ticked);
            request.Journal = NextJournal();
            showPassCounts_ = false;
            const std::string phraseFile = session_->RunSearch(request);
            showPassCounts_ = request.AutoVerify;
            AfterRun();
            // Only what the run itself changed: an edit made during a single search stays.
            if (phraseFile != request.PhraseFile) {
                feFilename_->setText(ToQString(phraseFile));
            }
        });
    });
}

void TfrmVestrel::btnStopClick() {
    Guarded([this] { session_->RequestStop(); });
}

// Opens during a run too: it shows the report as it stands.
void TfrmVestrel::btnLastRunClick() {
    Guarded([this] {
        TfrmLastRun report(session_->LastRun(), this);
        report.exec();
    });
}

// Import.

void TfrmVestrel::JvTransparentButton1Click() {
    Guarded([this] {
        RunLongCommand([this] {
            const std::optional<QString> path =
                dialogs_->OpenFileName("Vestrel", QtFileFilter(kImportFilter), QString());
            if (!path) {
                return;
            }
            const std::string importPath = ToBytes(*path);
            std::error_code ignored;
            if (!std::filesystem::exists(importPath, ignored)) {
                return;
            }
            vestrel::ImportEngines(*this, session_->Paths().EngineListPath(), importPath);
            LoadEngineList();
        });
    });
}

void TfrmVestrel::feFilenameBrowse() {
    Guarded([this] {
        const QString current = feFilename_->text();
        const QString initialDir = current.isEmpty() ? QString() : QFileInfo(current).path();
        const std::optional<QString> path =
            dialogs_->OpenFileName("Open Search List", QtFileFilter(kSearchListFilter), initialDir);
        if (path) {
            feFilename_->setText(*path);
        }
    });
}

// Help.

void TfrmVestrel::btnContentsClick() {
    Guarded([this] { OpenHelpContents(session_->Paths()); });
}

void TfrmVestrel::btnAboutClick() {
    Guarded([this] { ShowAboutBox(*this); });
}

void TfrmVestrel::btnWebsiteClick() {
    Guarded([] { OpenMakerWebsite(); });
}

} // namespace vestrel
