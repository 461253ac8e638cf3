/*
 * Lists the recorded runs and lets the user pick one to open or compare, or delete several. Fill
 * reads the history into runs_ and builds the table in the same order, so SelectedRuns can turn
 * table rows into run ids. Choose only notes the action and the run id and closes the dialog as
 * accepted; acting on them is left to whoever opened it. DeleteSelected changes the history itself
 * and then calls Fill again.
 */
#include "gui/search/history_dialog.h"

#include "common/errors.h"
#include "gui/common/text_bytes.h"
#include "history/run_history.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vestrel {
namespace {

// Without ItemIsEditable a double click opens the run, as connected below, and does not start
// editing the cell.
QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QString Joined(const std::vector<std::string>& parts) {
    QStringList texts;
    for (const std::string& part : parts) {
        texts << ToQString(part);
    }
    return texts.join(", ");
}

} // namespace

// The order must match the column numbers Fill writes to; the count also sets the table's number
// of columns.
QStringList TfrmHistory::ColumnTitles() {
    return {"Run", "Date", "Phrases", "Engines", "Rows", "Outcome"};
}

TfrmHistory::TfrmHistory(std::string historyPath, QWidget* owner)
    : QDialog(owner), path_(std::move(historyPath)) {
    setObjectName("frmHistory");
    setWindowTitle("History");
    auto* layout = new QVBoxLayout(this);
    lblHistory_ = new QLabel(this);
    lblHistory_->setObjectName("lblHistory");
    lblHistory_->setWordWrap(true);
    layout->addWidget(lblHistory_);

    lvRuns_ = new QTableWidget(0, int(ColumnTitles().size()), this);
    lvRuns_->setObjectName("lvRuns");
    lvRuns_->setHorizontalHeaderLabels(ColumnTitles());
    lvRuns_->verticalHeader()->hide();
    lvRuns_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several runs can be selected for Delete; Open and Compare work on exactly one, which
    // ShowSelection and Choose both check.
    lvRuns_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvRuns_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(lvRuns_, 1);

    auto* buttons = new QHBoxLayout;
    btnOpenRun_ = new QPushButton("&Open", this);
    btnOpenRun_->setObjectName("btnOpenRun");
    btnOpenRun_->setToolTip("List the run's rows in place of the rows listed now");
    btnCompareRun_ = new QPushButton("&Compare with...", this);
    btnCompareRun_->setObjectName("btnCompareRun");
    btnCompareRun_->setToolTip("Mark each listed row new, up, down or the same against this run, "
                               "and list the results that are gone");
    btnDeleteRuns_ = new QPushButton("&Delete", this);
    btnDeleteRuns_->setObjectName("btnDeleteRuns");
    btnDeleteRuns_->setToolTip("Remove the selected runs from the history");
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setObjectName("btnClose");
    buttons->addWidget(btnOpenRun_);
    buttons->addWidget(btnCompareRun_);
    buttons->addWidget(btnDeleteRuns_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(btnOpenRun_, &QPushButton::clicked, this, [this] { Choose(Choice::Open); });
    connect(btnCompareRun_, &QPushButton::clicked, this, [this] { Choose(Choice::Compare); });
    connect(btnDeleteRuns_, &QPushButton::clicked, this, &TfrmHistory::DeleteSelected);
    connect(lvRuns_, &QTableWidget::cellDoubleClicked, this, [this] { Choose(Choice::Open); });
    connect(lvRuns_, &QTableWidget::itemSelectionChanged, this, &TfrmHistory::ShowSelection);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(720, 360);
    // Comes last because Fill ends in ShowSelection, which uses all three buttons, and its
    // selectRow already reaches the connected slot.
    Fill();
}

void TfrmHistory::Fill() {
    // Cleared first, so a history that is off or fails to read leaves an empty table and not the
    // runs of an earlier call.
    runs_.clear();
    // An empty path means that runs are not remembered; no RunHistory is made then.
    if (path_.empty()) {
        lblHistory_->setText("Runs are not remembered: tick \"Remember runs\" in the Settings "
                             "dialog.");
    } else {
        try {
            RunHistory history(path_);
            runs_ = history.ListRuns();
            // Puts the run that the history lists last in the top row, where it is also the one
            // selected below.
            std::reverse(runs_.begin(), runs_.end());
            lblHistory_->setText(
                runs_.empty() ? QString("No run is recorded yet.")
                              : QString("%1 runs in %2").arg(runs_.size()).arg(ToQString(path_)));
        } catch (const Error& failure) {
            lblHistory_->setText(ToQString(failure.what()));
        }
    }
    // From here on row N of the table is runs_[N]. After a delete this also drops the surplus
    // rows, and setItem replaces the cells that remain.
    lvRuns_->setRowCount(int(runs_.size()));
    for (int row = 0; row < int(runs_.size()); ++row) {
        const RunSummary& run = runs_[size_t(row)];
        std::vector<std::string> engines;
        for (const RecordedEngine& engine : run.Engines) {
            engines.push_back(engine.Title);
        }
        // Started is in seconds since the epoch and is shown in local time.
        const QString date =
            QDateTime::fromSecsSinceEpoch(run.Started).toString("yyyy-MM-dd HH:mm");
        lvRuns_->setItem(row, 0, Cell(QString::number(run.Id)));
        lvRuns_->setItem(row, 1, Cell(date));
        lvRuns_->setItem(row, 2, Cell(Joined(run.Phrases)));
        lvRuns_->setItem(row, 3, Cell(Joined(engines)));
        lvRuns_->setItem(row, 4, Cell(QString::number(run.RowCount)));
        lvRuns_->setItem(row, 5, Cell(ToQString(run.Outcome)));
    }
    lvRuns_->resizeColumnsToContents();
    // Selects the top run after each fill, so Open and Compare are ready without a click.
    if (!runs_.empty()) {
        lvRuns_->selectRow(0);
    }
    // Needed for an empty list, where no row gets selected and no signal may come: it disables all
    // three buttons.
    ShowSelection();
}

std::vector<HistoryRunId> TfrmHistory::SelectedRuns() const {
    std::vector<HistoryRunId> ids;
    for (const QModelIndex& index : lvRuns_->selectionModel()->selectedRows()) {
        // Fill replaces runs_ before it resizes the table, and a selection signal can arrive in
        // between, so a row number may lie past the end of runs_.
        if (index.row() >= 0 && index.row() < int(runs_.size())) {
            ids.push_back(runs_[size_t(index.row())].Id);
        }
    }
    return ids;
}

// With one run selected all three buttons work, with two or more only Delete, with none no button.
void TfrmHistory::ShowSelection() {
    const size_t selected = SelectedRuns().size();
    btnOpenRun_->setEnabled(selected == 1);
    btnCompareRun_->setEnabled(selected == 1);
    btnDeleteRuns_->setEnabled(selected > 0);
}

void TfrmHistory::Choose(Choice choice) {
    const std::vector<HistoryRunId> ids = SelectedRuns();
    // A double click gets here without passing a button's enabled state, so the count is checked
    // again. With none or several selected the dialog stays open and the earlier choice is
    // untouched.
    if (ids.size() != 1) {
        return;
    }
    // Both fields are set before accept, which ends a modal exec, so the caller finds them filled
    // in when it returns.
    chosen_ = choice;
    chosenRun_ = ids.front();
    accept();
}

void TfrmHistory::DeleteSelected() {
    const std::vector<HistoryRunId> ids = SelectedRuns();
    if (ids.empty()) {
        return;
    }
    try {
        // The temporary RunHistory is gone at the end of this statement, before Fill makes its own
        // on the same path.
        RunHistory(path_).Delete(ids);
    } catch (const Error& failure) {
        // The message takes the place of the run count. Returning here keeps it visible, since
        // Fill would write over the label, and leaves the rows and the selection as they were.
        lblHistory_->setText(ToQString(failure.what()));
        return;
    }
    // Reads the history again instead of removing table rows, so runs_, the table, the count and
    // the buttons all follow what is stored.
    Fill();
}

} // namespace vestrel
