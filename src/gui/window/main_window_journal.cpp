// The window's journals: where its runs keep them, the offer to restore a run that a closed
// window cut short, and the journal set aside once its rows are no longer at risk.
#include "engines/engine_list.h"
#include "gui/common/text_bytes.h"
#include "gui/window/file_name_edit.h"
#include "gui/window/main_window.h"
#include "session/journal_folder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vestrel {
namespace {

// "Vestrel was closed during a search. Restore the 12 rows found and go on?"
QString RestoreQuestion(const CutRun& cut) {
    const size_t rows = cut.Run.AllRows.Rows.size();
    const QString count =
        rows == 1 ? QStringLiteral("the 1 row") : QStringLiteral("the %1 rows").arg(rows);
    switch (cut.Run.Description.Kind) {
    case RunKind::Search:
        return QStringLiteral("Vestrel was closed during a search. Restore %1 found and go on?")
            .arg(count);
    case RunKind::Verify:
        return QStringLiteral("Vestrel was closed while verifying links. Restore %1 and go on?")
            .arg(count);
    case RunKind::GetAll:
        return QStringLiteral("Vestrel was closed during Get All. Restore %1 and go on?")
            .arg(count);
    }
    return {};
}

} // namespace

JournalChoice TfrmVestrel::NextJournal() const {
    return {ChooseJournal(journalFolder_, session_->KeptJournal()), false};
}

void TfrmVestrel::AfterRun() {
    if (session_->LastRunComplete()) {
        session_->SetJournalAside();
    }
}

void TfrmVestrel::ShowRunInputs(const RunDescription& run) {
    if (run.Kind != RunKind::Search) {
        return;
    }
    txtKeywords_->setText(ToQString(run.Keywords));
    feFilename_->setText(ToQString(run.PhraseFile));
    (run.MultiMode ? chkMulti_ : chkSingle_)->setChecked(true);
    chkSingleClick();
    chkMultiClick();
    chkWhole1_->setChecked(run.Whole1);
    chkWhole2_->setChecked(run.Whole2);
    chkAutoV_->setChecked(run.AutoVerify);
    chkResultsOnly_->setChecked(run.ResultsOnly);
    sePages_->setValue(run.Pages);
    // The run's engines wherever the list has them now.
    const std::vector<bool> ticked =
        TicksOf(run.Engines, ReadEngineList(session_->Paths().EngineListPath()));
    for (int i = 0; i < lbEngines_->count(); ++i) {
        const bool tick = size_t(i) < ticked.size() && ticked[size_t(i)];
        lbEngines_->item(i)->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmVestrel::OfferCutRun() {
    Guarded([this] {
        RunLongCommand([this] {
            std::vector<CutRun> cut = FindCutRuns(journalFolder_);
            if (cut.empty()) {
                return;
            }
            // The newest; any other is offered at the next start.
            const CutRun& run = cut.front();
            const QString question = RestoreQuestion(run);
            // The session reads the journal again for the rows it restores: these go first.
            for (CutRun& each : cut) {
                ForgetRows(each.Run);
            }
            switch (dialogs_->AskRestoreRun(applicationTitle_, question)) {
            case RestoreAnswer::Discard: {
                std::error_code ignored;
                std::filesystem::remove(run.Path, ignored);
                return;
            }
            case RestoreAnswer::RestoreOnly:
                ShowRunInputs(run.Run.Description);
                session_->RestoreRows(run.Path);
                return;
            case RestoreAnswer::GoOn:
                ShowRunInputs(run.Run.Description);
                if (!ProxyReady()) {
                    session_->RestoreRows(run.Path);
                    return;
                }
                showPassCounts_ = false;
                session_->GoOnWith(run.Path);
                // As after any search of a phrase file.
                if (run.Run.Description.Kind == RunKind::Search && run.Run.Description.MultiMode) {
                    feFilename_->setText(QString());
                }
                showPassCounts_ =
                    run.Run.Description.Kind != RunKind::Search || run.Run.Description.AutoVerify;
                AfterRun();
                return;
            }
        });
    });
}

} // namespace vestrel
