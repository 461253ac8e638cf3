// The main window `frmVestrel`: the command strip, the result list, the progress and status
// lines; it is the run port of every long operation and owns the core's session.
#pragma once

#include "common/completion_keys.h"
#include "common/run_port.h"
#include "gui/common/dialogs.h"
#include "gui/common/secret_store.h"
#include "gui/search/compare_marks.h"
#include "gui/window/form_storage.h"
#include "gui/window/long_operation.h"
#include "session/run_settings.h"
#include "session/session.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

namespace vestrel {

class BusyAnimation;
class CommandButton;
class FileNameEdit;
class MergedModel;
class MergedView;
class NetworkSettingsDialog;
class ResultModel;
class ResultView;

class TfrmVestrel : public QMainWindow, public RunPort, public CompletionKeys {
    Q_OBJECT

public:
    // `programFile` is the program's own path: the engine list, exclusion list and cache folder
    // are found beside it. Start-up proper is FormCreate, so callers can replace the dialogs,
    // the opener and the hooks first.
    explicit TfrmVestrel(const QString& programFile, QWidget* parent = nullptr);
    ~TfrmVestrel() override;

    // Start-up: the engine picker, then the first command-line argument (if any), then the
    // "File" page. A failing step is shown and skips the steps after it.
    void FormCreate(const QStringList& arguments);

    // Refills the engine picker from the engine list, every engine ticked.
    void LoadEngineList();

    // The caption of message and error boxes ("Vestrel" from start-up). Not the window caption.
    const QString& ApplicationTitle() const { return applicationTitle_; }
    void SetApplicationTitle(const QString& title) { applicationTitle_ = title; }

    // Runs a command or start-up step inside the top-level error handler; false when it failed
    // (the error box has then been shown).
    bool Guarded(const std::function<void()>& step);
    // Runs a command that walks or changes the rows while pumping messages. While another such
    // command runs it is refused with a status message and false is returned.
    bool RunLongCommand(const std::function<void()>& body);
    bool LongOperationRunning() const { return longOperation_.Running(); }

    Dialogs& dialogs() { return *dialogs_; }
    void SetDialogs(std::unique_ptr<Dialogs> dialogs);
    // Where a proxy password is kept; the desktop's keyring unless a test puts another.
    void SetSecretStore(std::unique_ptr<SecretStore> secrets);

    // Where the window's runs keep their journals (the user's data folder's unless a test puts
    // another); empty: no journal.
    void SetJournalFolder(std::string folder) { journalFolder_ = std::move(folder); }
    // The run history the window records in and reads (the user's data folder's unless a test
    // puts another); runs are recorded while "Remember runs" is ticked.
    void SetHistoryFile(std::string file);
    const std::string& HistoryFile() const { return historyFile_; }
    // A run that a closed window cut short: offered to be restored, and gone on with, restored
    // or discarded as the user answers. Runs once the window is first shown.
    void OfferCutRun();

    // Called with a command-line argument that is not an engine import file.
    void SetOpenSearchHook(std::function<void(const QString&)> openSearch);
    // `onFirstShow` runs when the window is first shown, `onCloseAccepted` when a close has
    // been accepted; both inside the error handler. By default they restore and save the
    // settings store.
    void SetSettingsHooks(std::function<void()> onFirstShow, std::function<void()> onCloseAccepted);

    Session& Core() { return *session_; }
    FormStorage& Storage() { return formStorage_; }
    // The rows the row commands act on, in the list's order: the list's selected rows, or in a
    // merged view every row of each result selected (a domain's line: of each result the filter
    // leaves under it). SelectedRow is the first of them, or -1.
    std::vector<int> SelectedRows() const;
    int SelectedRow() const;
    QString StatusText() const;
    // Whether the rows or the keywords changed since the last save, open or New.
    bool HasUnsavedChanges() const;
    // The saved searches last saved or opened, newest first.
    QStringList RecentFiles() const;

    // RunPort
    void SetStatusText(const std::string& text) override;
    void SetProgressMax(int max) override;
    void SetProgressPosition(int position) override;
    void SetBusy(bool active) override;
    void ProcessMessages() override;

    // Whether entry `index` of the engine picker is ticked; false for an entry that is not there.
    bool IsEngineTicked(size_t index) const;

    // CompletionKeys: the keys live in the settings store.
    std::string OpenKey(const std::string& keyPath) override;

public slots:
    void chkSingleClick();
    void chkMultiClick();

    void btnNewClick();
    void btnOpenClick();
    void btnSaveClick();
    void btnSaveAsClick();
    void btnExportClick();
    void btnExitClick();
    void btnCopyClick();
    void btnDelClick();
    void lvResultsDblClick();
    void btnExcludeClick();
    void btnGoClick();
    void btnStopClick();
    // "Learn results": a rule for the selected row's engine, from its page of the last search.
    void btnLearnClick();
    void btnLastRunClick();
    // "History": the recorded runs, opened into the list, compared with it or deleted.
    void btnHistoryClick();
    // The selected row's rank over the recorded runs, as a chart.
    void RankChartClick();
    // Marks each listed row against a recorded run (the Change column, the rows' colours) and
    // offers the results gone since; a new search, Open or ClearCompare takes the marks off.
    void CompareWithRun(HistoryRunId run);
    void ClearCompare();
    // The results gone since the run compared with, in a dialog.
    void ShowGoneResults();
    void btnEditEnginesClick();
    void JvTransparentButton1Click();
    void btnExclusionsEditorClick();
    void btnVerifyClick();
    void btnGetAllClick();
    void btnContentsClick();
    void btnAboutClick();
    void btnWebsiteClick();
    void feFilenameBrowse();
    void VerifySelectedClick();
    // Escape: Stop, while a command runs.
    void EscapePressed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Layout (main_window_layout.cpp).
    void BuildLayout();
    QWidget* BuildCommandStrip();
    QWidget* BuildFilePage();
    QWidget* BuildEditPage();
    QWidget* BuildSearchPage();
    QWidget* BuildEnginesPage();
    QWidget* BuildToolsPage();
    QWidget* BuildHelpPage();
    void ConnectCommands();
    // The keys, the result list's context menu and its filter (main_window_keys.cpp).
    void ConnectKeys();
    void ShowRowMenu(const QPoint& at);
    void ShowMergedMenu(const QPoint& at);
    // The row commands' menu `mnuRows` at a point of a view's viewport.
    void ExecRowMenu(QWidget* viewport, const QPoint& at);
    // "<n> rows" with the Passed and Failed counts after a pass.
    void ShowCounts();
    void CountAfterPass();

    // The merged views (main_window_merged.cpp).
    // `cbView`'s entries: every row, one line per distinct result, the results by domain.
    enum ResultsView { kRowsView = 0, kMergedView, kDomainView };
    QWidget* BuildResultViews(QWidget* parent);
    void ShowResultsView(int view);
    // The merged lines again from the rows, when the rows changed since they were made and a
    // merged view is shown; a view not shown is made when it is.
    void RefreshMerged();
    // Rows that change while a merged view is shown remake it, at most this often.
    void MergedViewStale();
    bool MergedViewShown() const;
    // What Launch opens: each selected row's address, or in a merged view each selected
    // result's once (the address of its first row still listed).
    std::vector<std::string> LaunchAddresses() const;

    void ActOnArgument(const QString& argument);
    // The Tools page's settings and the "Results only" box, as the next run takes them.
    RunSettings ShownRunSettings() const;
    // The proxy of the settings, its password put in when one is known.
    ProxySetting ShownProxy() const;
    // A typed proxy address: its problem shown beside it, a password in it taken out of the
    // field (and of the settings file) into the keyring and this session.
    void TakeProxyAddress();
    // Before a run: a manual proxy must be usable, and one that names a user needs its password
    // (from the keyring, else asked once per session). False when the run is not to start.
    bool ProxyReady();
    // Reads the proxy list file for a run, each password from the keyring or asked for; false
    // (with the reason shown) when the list cannot be used.
    bool ProxyListReady(const std::string& file);
    void BrowseProxyList();
    // Puts what the run port was told on the widgets: the status text, the progress and the
    // rows that joined. During a long operation at most every 50 ms, at its end at once.
    void ShowRunState();
    void ImportEngines(const std::string& importPath);

    // The run history (main_window_history.cpp).
    // The session records in the history while "Remember runs" is ticked.
    void ApplyHistory();
    // Lists a recorded run's rows, with their details, in place of the rows listed now.
    void OpenRun(HistoryRunId run);
    // The status bar's part that shows while rows are compared: the gone results, Clear.
    QWidget* BuildComparePanel(QWidget* parent);
    void ShowRankChart(const ResultRow& row);
    // Journals (main_window_journal.cpp).
    // Where the next run keeps its journal.
    JournalChoice NextJournal() const;
    // After a run: one that ended as it should needs its journal no more; one that Stop cut
    // keeps it until its rows are saved or set aside.
    void AfterRun();
    // The Search page as the cut run was asked.
    void ShowRunInputs(const RunDescription& run);

    // Saved searches and the export (main_window_documents.cpp).
    // New's steps: no current file, empty inputs, single-search mode, no rows.
    void ClearSearch();
    // The window caption and application title name the current file, and it becomes current.
    void ShowCurrentSearchFile(const std::string& path);
    void SaveSearch(const std::string& path);
    void OpenSearch(const std::string& path);
    // Asks for a name and saves there; false when the user cancelled.
    bool SaveSearchAs();
    // Before New, Open and closing: asks "Save changes to <name>?" when there are unsaved
    // changes. True when the command may go on (saved, discarded, or nothing to save).
    bool MaySetSearchAside();
    // The search as it stands counts as saved; the caption says so.
    void MarkSaved();
    // The window caption: the current file's name, "*" in front while changes are unsaved.
    void ShowCaption();
    void RememberRecent(const std::string& path);
    void FillRecentMenu();

    // Verification, Get All, the editors and Exclude (main_window_tools.cpp).

    QString applicationTitle_ = QStringLiteral("Vestrel");
    std::string journalFolder_;
    std::string historyFile_ = DefaultHistoryPath();
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<SecretStore> secrets_;
    // The password of a proxy address's user for this session, and the address it belongs to.
    QString proxyPassword_;
    std::string proxyPasswordFor_;
    // The addresses of the proxy list as last read (passwords put in), and its file.
    std::vector<std::string> proxyList_;
    std::string proxyListFor_;
    // The list's passwords known this session, by address: where no keyring answers, each is
    // asked once.
    std::map<std::string, QString> listPasswords_;
    FormStorage formStorage_;
    LongOperationGuard longOperation_;
    bool shown_ = false;
    bool closePending_ = false; // a close arrived during a long operation
    // What the run port was told, shown by ShowRunState.
    std::string statusText_;
    int progressMax_ = 1;
    int progressPosition_ = 0;
    QElapsedTimer sinceShown_;
    std::function<void(const QString&)> openSearch_;
    std::function<void()> onFirstShow_;
    std::function<void()> onCloseAccepted_;
    // What the last save, open or New left: the rows' revision and the keywords.
    std::uint64_t savedRevision_ = 0;
    QString savedKeywords_;
    // The counts of the last pass (Verify, Get All), shown until the rows are replaced.
    bool showPassCounts_ = false;

    // The model listens to the session's rows: declared after it, so it goes first.
    std::unique_ptr<Session> session_;
    std::unique_ptr<ResultModel> model_;

    // Widgets, named as their object names; owned by the window.
    QTabWidget* pcMain_ = nullptr;
    BusyAnimation* sysAni_ = nullptr;
    ResultView* lvResults_ = nullptr;
    QStackedWidget* stkResults_ = nullptr; // the rows' view or the merged one
    MergedView* tvMerged_ = nullptr;
    MergedModel* mergedModel_ = nullptr;
    QComboBox* cbView_ = nullptr;
    QTimer* mergeTimer_ = nullptr;
    bool mergedMade_ = false;
    bool mergedHeld_ = false;          // its menu is open: the lines it acts on stay as they are
    std::uint64_t mergedRevision_ = 0; // of the rows the merged lines were made from
    QProgressBar* pbar_ = nullptr;
    QStatusBar* sbar_ = nullptr;
    QLabel* sbarText_ = nullptr;
    QLabel* sbarCounts_ = nullptr;
    QLineEdit* txtFilter_ = nullptr;

    CommandButton* btnNew_ = nullptr;
    CommandButton* btnOpen_ = nullptr;
    CommandButton* btnSave_ = nullptr;
    CommandButton* btnSaveAs_ = nullptr;
    CommandButton* btnRecent_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    CommandButton* btnExport_ = nullptr;
    CommandButton* btnExit_ = nullptr;
    CommandButton* btnCopy_ = nullptr;
    CommandButton* btnDel_ = nullptr;
    CommandButton* btnLaunch_ = nullptr;
    CommandButton* btnExclude_ = nullptr;
    CommandButton* btnGo_ = nullptr;
    CommandButton* btnStop_ = nullptr;
    CommandButton* btnLearn_ = nullptr;
    QToolButton* btnLastRun_ = nullptr;
    QToolButton* btnHistory_ = nullptr;
    QWidget* pnlCompare_ = nullptr;
    QToolButton* btnCompareGone_ = nullptr;
    QToolButton* btnClearCompare_ = nullptr;
    // The compare the rows' marks come from (its marks are the model's).
    CompareMarks compared_;
    CommandButton* btnEditEngines_ = nullptr;
    CommandButton* JvTransparentButton1_ = nullptr;
    CommandButton* btnExclusionsEditor_ = nullptr;
    CommandButton* btnVerify_ = nullptr;
    CommandButton* btnGetAll_ = nullptr;
    CommandButton* btnContents_ = nullptr;
    CommandButton* btnAbout_ = nullptr;
    CommandButton* btnWebsite_ = nullptr;

    QCheckBox* chkSingle_ = nullptr;
    QLineEdit* txtKeywords_ = nullptr;
    QCheckBox* chkWhole1_ = nullptr;
    QCheckBox* chkMulti_ = nullptr;
    FileNameEdit* feFilename_ = nullptr;
    QCheckBox* chkWhole2_ = nullptr;
    QCheckBox* chkResultsOnly_ = nullptr;
    QListWidget* lbEngines_ = nullptr;
    QCheckBox* chkAutoV_ = nullptr;
    QSpinBox* seParallel_ = nullptr;
    QSpinBox* sePerHost_ = nullptr;
    QSpinBox* sePause_ = nullptr;
    QSpinBox* sePages_ = nullptr; // on the Tools page
    QSpinBox* seTimeLimit_ = nullptr;
    QSpinBox* seSizeLimit_ = nullptr;
    QSpinBox* seRememberChecks_ = nullptr;
    QLineEdit* txtAgent_ = nullptr;
    QComboBox* cbProxy_ = nullptr;
    QLineEdit* txtProxy_ = nullptr;
    QCheckBox* chkRememberRuns_ = nullptr;
    CommandButton* btnSettings_ = nullptr;
    NetworkSettingsDialog* settingsDialog_ = nullptr;
};

} // namespace vestrel
