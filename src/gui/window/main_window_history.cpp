// The window's run history: "Remember runs", the History dialog, a run opened into the list,
// "Compare with..." as marks on the listed rows with the gone results apart, and the rank chart.
#include "gui/common/text_bytes.h"
#include "gui/search/compare_dialog.h"
#include "gui/search/history_dialog.h"
#include "gui/search/rank_chart_dialog.h"
#include "gui/window/main_window.h"
#include "gui/window/result_model.h"
#include "gui/window/result_view.h"
#include "history/run_history.h"
#include "web/registrable_domain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace vestrel {

// The history is read from one file, historyFile_, opened anew for each use, while the session is
// told separately whether to record into it. The History dialog's choice leads either to OpenRun,
// which replaces the listed rows, or to CompareWithRun, which keeps them and marks them. A
// compare's state is split: the model holds the marks of the rows, compared_ holds the rest, and
// ClearCompare drops both together. The rank chart takes its row from the list's selection or from
// the dialog of gone results.
void TfrmVestrel::SetHistoryFile(std::string file) {
    historyFile_ = std::move(file);
    ApplyHistory();
}

// Gives the session the file while the box is ticked and an empty path otherwise. historyFile_
// itself stays set, so opening, comparing and charting still reach the recorded runs. The box is
// null until the Tools page is built, and that counts as ticked.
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
        // Loaded before the list is cleared, so a load that throws leaves the current search in
        // place.
        const RunRecord run = RunHistory(historyFile_).Load(id);
        ClearSearch();
        // A run of several phrases has no one text for the field.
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
        // Row i and details i belong together, as one pass fills both. rows is moved away here, so
        // the count in the status text comes from run.Rows.
        session_->Rows().AppendRows(std::move(rows), &details);
        SetStatusText(
            "Opened run " + std::to_string(run.Summary.Id) + " of " +
            ToBytes(
                QDateTime::fromSecsSinceEpoch(run.Summary.Started).toString("yyyy-MM-dd HH:mm")) +
            ": " + std::to_string(run.Rows.size()) + " rows");
        ShowRunState();
    });
}

QWidget* TfrmVestrel::BuildComparePanel(QWidget* parent) {
    pnlCompare_ = new QWidget(parent);
    pnlCompare_->setObjectName("pnlCompare");
    auto* row = new QHBoxLayout(pnlCompare_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    btnCompareGone_ = new QToolButton(pnlCompare_);
    btnCompareGone_->setObjectName("btnCompareGone");
    btnClearCompare_ = new QToolButton(pnlCompare_);
    btnClearCompare_->setObjectName("btnClearCompare");
    btnClearCompare_->setText("Clear compare");
    btnClearCompare_->setToolTip("Takes the compare's marks off the rows");
    row->addWidget(btnCompareGone_);
    row->addWidget(btnClearCompare_);
    pnlCompare_->hide();
    connect(btnCompareGone_, &QToolButton::clicked, this, &TfrmVestrel::ShowGoneResults);
    connect(btnClearCompare_, &QToolButton::clicked, this, &TfrmVestrel::ClearCompare);
    // The list emptied for other rows took the marks with it.
    connect(model_.get(), &ResultModel::MarksDropped, this, &TfrmVestrel::ClearCompare);
    return pnlCompare_;
}

void TfrmVestrel::CompareWithRun(HistoryRunId id) {
    const RunRecord older = RunHistory(historyFile_).Load(id);
    CompareMarks marks = MarkRows(session_->Rows(), older);
    model_->SetMarks(std::move(marks.Rows));
    // The model has taken the row marks. Clearing the moved-from vector gives it a definite empty
    // state, and compared_ keeps only what the summary and the gone dialog need.
    marks.Rows.clear();
    compared_ = std::move(marks);
    const QString summary = CompareSummary(compared_);
    btnCompareGone_->setText(QString("%1 gone...").arg(compared_.Gone.size()));
    btnCompareGone_->setToolTip(summary + ". Lists the results gone since that run");
    pnlCompare_->show();
    // The marks are the rows': the merged views show none.
    cbView_->setCurrentIndex(kRowsView);
    lvResults_->ShowColumn(ResultModel::kChange, true);
    SetStatusText(ToBytes(summary));
}

void TfrmVestrel::ClearCompare() {
    // Also reached through MarksDropped, when the model may have no marks left to clear.
    if (model_->HasMarks()) {
        model_->ClearMarks();
    }
    compared_ = CompareMarks();
    pnlCompare_->hide();
    lvResults_->ShowColumn(ResultModel::kChange, false);
}

void TfrmVestrel::ShowGoneResults() {
    Guarded([this] {
        TfrmCompare gone(
            compared_, [this](const ResultRow& row) { ShowRankChart(row); }, this);
        gone.exec();
    });
}

void TfrmVestrel::RankChartClick() {
    Guarded([this] {
        // An index into the session's rows, not a position in the sorted view; negative when there
        // is no row to chart.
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
    // Both series are for the row's own phrase. An address without a registrable domain gets an
    // empty second series, and the history is not asked for it.
    TfrmRankChart chart(
        row.Url, domain, history.Ranks(row.Url, row.Phrase),
        domain.empty() ? std::vector<RankPoint>() : history.Ranks(domain, row.Phrase), this);
    chart.exec();
}

} // namespace vestrel
