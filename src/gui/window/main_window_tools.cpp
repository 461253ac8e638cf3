// The window's link checks (Verify, Get All), the list editors, the Exclude command and
// "Learn results".
#include "checking/bulk_download.h"
#include "checking/verification.h"
#include "engines/result_profiles.h"
#include "gui/common/editor_support_dialog.h"
#include "gui/common/text_bytes.h"
#include "gui/engines/engine_editor_dialog.h"
#include "gui/exclusions/exclude_command_dialog.h"
#include "gui/exclusions/exclusion_editor_dialog.h"
#include "gui/search/learn_results_dialog.h"
#include "gui/window/main_window.h"
#include "gui/window/result_view.h"
#include "search/rules/result_rule.h"

#include <optional>
#include <string>
#include <vector>

namespace vestrel {
namespace {

constexpr const char* kDirTitle = "Vestrel Select Directory";
constexpr const char* kLearnNoRowText = "Select a row of the engine and phrase to learn from";

// The editors' messages and failures go through the window's own boxes (which tests answer),
// captioned with the application title of the moment.
DialogReporter WindowReporter(TfrmVestrel& window) {
    DialogReporter reporter;
    reporter.AppTitle = window.ApplicationTitle();
    reporter.ShowMessage = [&window](QWidget*, const QString& caption, const QString& text) {
        window.dialogs().ShowMessage(caption, text);
    };
    reporter.ShowError = [&window](QWidget*, const QString& caption, const QString& text) {
        window.dialogs().ShowError(caption, text);
    };
    reporter.ConfirmDiscard = [&window](QWidget*, const QString& caption, const QString& text) {
        return window.dialogs().AskDiscard(caption, text);
    };
    reporter.AskListChanged = [&window](QWidget*, const QString& caption, const QString& text) {
        return window.dialogs().AskListChanged(caption, text);
    };
    return reporter;
}

} // namespace

void TfrmVestrel::btnVerifyClick() {
    Guarded([this] {
        RunLongCommand([this] {
            if (!ProxyReady()) {
                return;
            }
            session_->VerifyRows(NextJournal());
            CountAfterPass();
            AfterRun();
        });
    });
}

// The context menu's pass over the selected rows only.
void TfrmVestrel::VerifySelectedClick() {
    Guarded([this] {
        RunLongCommand([this] {
            std::vector<RowId> ids;
            for (const int row : SelectedRows()) {
                ids.push_back(session_->Rows().IdAt(size_t(row)));
            }
            if (ids.empty() || !ProxyReady()) {
                return;
            }
            session_->VerifyRows(ids, NextJournal());
            CountAfterPass();
            AfterRun();
        });
    });
}

// The folder dialog is Qt's folder picker started in the stored folder; Qt cannot confine the
// tree to it, so the user may still climb above it.
void TfrmVestrel::btnGetAllClick() {
    Guarded([this] {
        RunLongCommand([this] {
            if (!ProxyReady()) {
                return;
            }
            const std::optional<QString> chosen =
                dialogs_->ExistingFolder(kDirTitle, formStorage_.InitialDir(StoredDialog::dlgDir));
            std::optional<std::string> folder;
            if (chosen) {
                folder = ToBytes(*chosen);
            }
            session_->DownloadRows(folder, NextJournal());
            CountAfterPass();
            AfterRun();
        });
    });
}

// The editors change files and the picker, never the rows, so they open during a long
// operation too. A search then reads the new engine list from its next phrase on.
void TfrmVestrel::btnEditEnginesClick() {
    Guarded([this] {
        TfrmVestrelEngineEditor editor(session_->Paths().EditorEngineListPath(),
                                       WindowReporter(*this), this);
        if (editor.exec() == QDialog::Accepted) {
            LoadEngineList();
        }
    });
}

void TfrmVestrel::btnExclusionsEditorClick() {
    Guarded([this] {
        TfrmExEdit editor(session_->Paths().ExclusionPath(), WindowReporter(*this), this);
        editor.exec();
    });
}

// The addresses are copied before the first dialog opens, so a row deleted meanwhile is not
// read; the rows themselves are left alone, and a search under way meets an entry at its next
// link. One dialog per address, in the list's order; Cancel ends the round.
void TfrmVestrel::btnExcludeClick() {
    Guarded([this] {
        std::vector<std::string> urls;
        for (const int row : SelectedRows()) {
            urls.push_back(session_->Rows().At(size_t(row)).Url);
        }
        for (const std::string& url : urls) {
            if (!RunExcludeCommand(this, session_->Paths().ExclusionPath(), url)) {
                break;
            }
        }
    });
}

// Refused during a search: the search replaces the pages the dialog reads.
void TfrmVestrel::btnLearnClick() {
    Guarded([this] {
        RunLongCommand([this] {
            const int row = SelectedRow();
            if (row < 0) {
                SetStatusText(kLearnNoRowText);
                return;
            }
            const ResultRow selected = session_->Rows().At(size_t(row));
            const KeptPage* page =
                session_->KeptPages().Find(selected.Caption, selected.Phrase, selected.Url);
            if (page == nullptr) {
                dialogs_->ShowMessage(applicationTitle_,
                                      ToQString("The last search kept no page of " +
                                                selected.Caption + " for \"" + selected.Phrase +
                                                "\" to learn from."));
                return;
            }
            TfrmLearnResults learn(*page, session_->KeptPages().OthersOf(*page), {selected.Url},
                                   ProfilesPath(session_->Paths().EngineListPath()),
                                   WindowReporter(*this), this);
            if (learn.exec() == QDialog::Accepted) {
                std::string rules = FormatResultRule(learn.Proposal().Rule);
                if (!learn.Proposal().Rule.empty() && learn.Proposal().Block) {
                    rules += " ; block " + FormatResultBlock(*learn.Proposal().Block);
                }
                if (!learn.NextRule().Rule.empty()) {
                    rules += (rules.empty() ? "next " : " ; next ") +
                             FormatResultRule(learn.NextRule().Rule);
                }
                SetStatusText("Result rule of " + selected.Caption + ": " + rules);
            }
        });
    });
}

} // namespace vestrel
