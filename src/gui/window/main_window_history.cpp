// The window's run history: "Remember runs", the History dialog, a run opened into the list,
// "Compare with..." and the rank chart.
#include "gui/common/text_bytes.h"
#include "gui/search/compare_dialog.h"
#include "gui/search/history_dialog.h"
#include "gui/search/rank_chart_dialog.h"
#include "gui/window/main_window.h"
#include "gui/window/result_view.h"
#include "history/run_history.h"
#include "web/registrable_domain.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>

namespace vestrel {

void TfrmVestrel::SetHistoryFile(std::string file) {
    historyFile_ = std::move(file);
    ApplyHistory();
}

void TfrmVestrel::ApplyHistory() {
    const bool remember = chkRememberRuns_ == nullptr || chkRememberRuns_->isChecked();
    session_->SetHistory(remember ? historyFile_ : std::string());
}

// The dialog lists the history whether or not runs are remembered now.
void TfrmVestrel::btnHistoryClick() {
    Guarded([this] {
        TfrmHistory history(historyFile_, this);
        if (history.exec() != QDialog::Accepted) {
            return;
        }
        if (history.Chosen() == TfrmHistory::Choice::Open) {
            OpenRun(history.ChosenRun());
        } else if (history.Chosen() == TfrmHistory::Choice::Compare) {
            CompareWithRun(history.ChosenRun());
        }
    });
}

void TfrmVestrel::OpenRun(HistoryRunId id) {
    RunLongCommand([this, id] {
        if (!MaySetSearchAside()) {
            return;
        }
        const RunRecord run = RunHistory(historyFile_).Load(id);
        ClearSearch();
        if (run.Summary.Phrases.size() == 1) {
            txtKeywords_->setText(ToQString(run.Summary.Phrases.front()));
        }
        std::vector<ResultRow> rows;
        std::vector<std::optional<ResultDetails>> details;
        rows.reserve(run.Rows.size());
        details.reserve(run.Rows.size());
        for (const RecordedRow& row : run.Rows) {
            rows.push_back(row.Row);
            details.push_back(DetailsOf(row));
        }
        session_->Rows().AppendRows(std::move(rows), &details);
        SetStatusText(
            "Opened run " + std::to_string(run.Summary.Id) + " of " +
            ToBytes(
                QDateTime::fromSecsSinceEpoch(run.Summary.Started).toString("yyyy-MM-dd HH:mm")) +
            ": " + std::to_string(run.Rows.size()) + " rows");
        ShowRunState();
    });
}

void TfrmVestrel::CompareWithRun(HistoryRunId id) {
    RunHistory history(historyFile_);
    const RunRecord older = history.Load(id);
    TfrmCompare compare(
        RecordedRowsOf(session_->Rows()), older.Summary, older.Rows,
        [this](const ResultRow& row) { ShowRankChart(row); }, this);
    compare.exec();
}

void TfrmVestrel::RankChartClick() {
    Guarded([this] {
        const int row = SelectedRow();
        if (row < 0) {
            return;
        }
        ShowRankChart(session_->Rows().At(size_t(row)));
    });
}

void TfrmVestrel::ShowRankChart(const ResultRow& row) {
    RunHistory history(historyFile_);
    // The domain the By domain view puts the row under.
    const std::string domain = RegistrableDomainOf(row.Url);
    TfrmRankChart chart(
        row.Url, domain, history.Ranks(row.Url, row.Phrase),
        domain.empty() ? std::vector<RankPoint>() : history.Ranks(domain, row.Phrase), this);
    chart.exec();
}

} // namespace vestrel
