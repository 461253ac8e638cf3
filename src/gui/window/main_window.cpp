// The main window's life: construction, start-up, the error handler, the long-operation rule,
// showing and closing, and the run port.
#include "gui/window/main_window.h"

#include "common/data_folder.h"
#include "common/short_text.h"
#include "engines/engine_list.h"
#include "gui/common/editor_support_dialog.h"
#include "gui/common/text_bytes.h"
#include "gui/window/busy_animation.h"
#include "gui/window/command_guard.h"
#include "gui/window/command_line.h"
#include "gui/window/pictures.h"
#include "gui/window/result_model.h"
#include "gui/window/result_view.h"
#include "gui/window/settings_store.h"
#include "history/run_history.h"
#include "session/journal_folder.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

namespace vestrel {
namespace {

constexpr const char* kBusyText = "Busy - press Stop first";
constexpr qint64 kShowEveryMs = 50;

} // namespace

TfrmVestrel::TfrmVestrel(const QString& programFile, QWidget* parent)
    : QMainWindow(parent), dialogs_(std::make_unique<QtDialogs>(this)),
      secrets_(std::make_unique<KeyringStore>()),
      session_(std::make_unique<Session>(
          *this, *this,
          ProgramPaths(ToBytes(programFile), ChooseDataFolder(ToBytes(programFile))))) {
    journalFolder_ = DefaultJournalFolder();
    // "Remember link checks" keeps them in the user's run history.
    session_->SetCheckHistory(DefaultHistoryPath());
    UseIconTheme();
    BuildLayout();
    ConnectCommands();
    ConnectKeys();
    MarkSaved();
    SetSettingsHooks([this] { formStorage_.Restore(*this); },
                     [this] { formStorage_.Save(*this, false); });
    SetOpenSearchHook(
        [this](const QString& path) { RunLongCommand([&] { OpenSearch(ToBytes(path)); }); });
}

TfrmVestrel::~TfrmVestrel() {
    // Saves only when no accepted close has saved already.
    Guarded([this] { formStorage_.Save(*this, true); });
    // The view lets go of the model before the model stops listening to the rows.
    lvResults_->setModel(nullptr);
}

void TfrmVestrel::FormCreate(const QStringList& arguments) {
    Guarded([&] {
        LoadEngineList();
        if (!arguments.isEmpty()) {
            ActOnArgument(arguments.constFirst());
        }
        pcMain_->setCurrentIndex(0);
    });
}

void TfrmVestrel::ActOnArgument(const QString& argument) {
    const std::string path = ToBytes(argument);
    if (IsEngineImportArgument(path)) {
        ImportEngines(path);
    } else if (openSearch_) {
        openSearch_(argument);
    }
}

// Each item is made whole before the list takes it: an item made inside the list looks itself
// up among all the others, and a change to an item in the list lays the whole list out again,
// either of which makes the fill quadratic in the number of engines.
void TfrmVestrel::LoadEngineList() {
    lbEngines_->clear();
    const std::vector<std::string> titles =
        vestrel::LoadEngineList(session_->Paths().EngineListPath());
    for (const std::string& title : titles) {
        auto* item = new QListWidgetItem(ToQString(title));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        lbEngines_->addItem(item);
    }
}

void TfrmVestrel::ImportEngines(const std::string& importPath) {
    RunLongCommand([&] {
        vestrel::ImportEngines(*this, session_->Paths().EngineListPath(), importPath);
        LoadEngineList();
    });
}

bool TfrmVestrel::Guarded(const std::function<void()>& step) {
    // The editors show their failures by the same full-stop rule.
    return RunGuarded(step, [this](const std::string& message) {
        dialogs_->ShowError(applicationTitle_, ErrorBoxText(message));
    });
}

bool TfrmVestrel::RunLongCommand(const std::function<void()>& body) {
    bool ran = false;
    {
        // A close that arrived during the operation is carried out once it has returned, also
        // when it ended in a failure.
        struct CloseWhenDone {
            TfrmVestrel& window;
            ~CloseWhenDone() {
                if (window.closePending_ && !window.longOperation_.Running()) {
                    QTimer::singleShot(0, &window, &QWidget::close);
                }
            }
        } closeWhenDone{*this};
        // During the operation the window shows its state at most every 50 ms; at the end,
        // whatever it ended with (also after a failure).
        struct ShowWhenDone {
            TfrmVestrel& window;
            bool outermost;
            ~ShowWhenDone() {
                if (outermost) {
                    window.model_->HoldNotices(false);
                    window.ShowRunState();
                }
            }
        } showWhenDone{*this, !longOperation_.Running()};
        if (showWhenDone.outermost) {
            model_->HoldNotices(true);
            sinceShown_.start();
        }
        ran = longOperation_.Run(body);
    }
    if (!ran) {
        SetStatusText(kBusyText);
    }
    return ran;
}

void TfrmVestrel::SetDialogs(std::unique_ptr<Dialogs> dialogs) {
    if (dialogs) {
        dialogs_ = std::move(dialogs);
    }
}

void TfrmVestrel::SetSecretStore(std::unique_ptr<SecretStore> secrets) {
    if (secrets) {
        secrets_ = std::move(secrets);
    }
}

void TfrmVestrel::SetOpenSearchHook(std::function<void(const QString&)> openSearch) {
    openSearch_ = std::move(openSearch);
}

void TfrmVestrel::SetSettingsHooks(std::function<void()> onFirstShow,
                                   std::function<void()> onCloseAccepted) {
    onFirstShow_ = std::move(onFirstShow);
    onCloseAccepted_ = std::move(onCloseAccepted);
}

int TfrmVestrel::SelectedRow() const {
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

QString TfrmVestrel::StatusText() const {
    return ToQString(statusText_);
}

void TfrmVestrel::ShowRunState() {
    const QString status = ToQString(statusText_);
    if (sbarText_->text() != status) {
        sbarText_->setText(status);
        // A long status (every failed engine named) is cut at the window's width; the
        // tooltip holds it whole.
        sbarText_->setToolTip(status);
    }
    if (pbar_->maximum() != progressMax_) {
        pbar_->setRange(0, progressMax_);
    }
    pbar_->setValue(progressPosition_);
    model_->Flush();
    ShowCounts();
    sinceShown_.restart();
}

void TfrmVestrel::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) {
        return;
    }
    shown_ = true;
    if (onFirstShow_) {
        Guarded(onFirstShow_);
    }
    // Once the window stands, with the stored settings on it: a run it restores shows there.
    QTimer::singleShot(0, this, &TfrmVestrel::OfferCutRun);
}

// Closing while a long operation pumps messages would destroy the session under it: the
// close presses Stop and waits until the operation has returned (see RunLongCommand).
void TfrmVestrel::closeEvent(QCloseEvent* event) {
    if (longOperation_.Running()) {
        closePending_ = true;
        Guarded([this] { session_->RequestStop(); });
        event->ignore();
        return;
    }
    closePending_ = false;
    bool mayClose = false;
    Guarded([this, &mayClose] { mayClose = MaySetSearchAside(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    // The rows were saved or the user let them go.
    Guarded([this] { session_->SetJournalAside(); });
    if (onCloseAccepted_) {
        Guarded(onCloseAccepted_);
    }
}

// RunPort

// Within a long operation the widgets follow at the next ShowRunState; otherwise at once.
void TfrmVestrel::SetStatusText(const std::string& text) {
    statusText_ = ShortText(text);
    if (!longOperation_.Running()) {
        ShowRunState();
    }
}

// A range of one value would make Qt draw a "busy" bar; an empty bar is what it means here.
void TfrmVestrel::SetProgressMax(int max) {
    progressMax_ = max > 0 ? max : 1;
    progressPosition_ = std::min(progressPosition_, progressMax_);
    if (!longOperation_.Running()) {
        ShowRunState();
    }
}

void TfrmVestrel::SetProgressPosition(int position) {
    progressPosition_ = std::clamp(position, 0, progressMax_);
    if (!longOperation_.Running()) {
        ShowRunState();
    }
}

void TfrmVestrel::SetBusy(bool active) {
    sysAni_->SetActive(active);
}

void TfrmVestrel::ProcessMessages() {
    // Clicks are taken at every step, so Stop is heard at once; the paint of the list, status and
    // progress follows at most every 50 ms.
    if (!sinceShown_.isValid() || sinceShown_.hasExpired(kShowEveryMs)) {
        ShowRunState();
    }
    QCoreApplication::processEvents();
    // A close is waiting: every loop that follows (auto verification too) is stopped at once,
    // and so is any request started since, also one started while the flag was already set.
    if (closePending_) {
        session_->RequestStop();
    }
}

bool TfrmVestrel::IsEngineTicked(size_t index) const {
    if (index >= size_t(lbEngines_->count())) {
        return false;
    }
    const QListWidgetItem* item = lbEngines_->item(static_cast<int>(index));
    return item != nullptr && item->checkState() == Qt::Checked;
}

std::string TfrmVestrel::OpenKey(const std::string& keyPath) {
    return OpenStoreKey(keyPath);
}

} // namespace vestrel
