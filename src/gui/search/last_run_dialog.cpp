#include "gui/search/last_run_dialog.h"

#include "common/result_row.h"
#include "gui/common/text_bytes.h"
#include "gui/window/pictures.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vestrel {
namespace {

// An engine that failed or was blocked shows the failed row picture; one that answered the
// passed one; one that Stop ended, the pending one.
int PictureOf(EngineVerdict verdict) {
    switch (verdict) {
    case EngineVerdict::Answered:
        return kImagePassed;
    case EngineVerdict::Stopped:
        return kImagePending;
    case EngineVerdict::Blocked:
    case EngineVerdict::Failed:
    case EngineVerdict::Suspended:
    case EngineVerdict::Consent:
        break;
    }
    return kImageFailed;
}

// The item has no owner until setItem hands it to the table.
QTableWidgetItem* Cell(const std::string& text) {
    auto* item = new QTableWidgetItem(ToQString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// The order fixes the column numbers 0 to 3 that the constructor fills, and the length sets the
// column count.
QStringList TfrmLastRun::ColumnTitles() {
    return {"Engine", "Phrase", "Outcome", "Details"};
}

TfrmLastRun::TfrmLastRun(const RunReport& report, QWidget* owner) : QDialog(owner) {
    setObjectName("frmLastRun");
    setWindowTitle("Last run");
    auto* layout = new QVBoxLayout(this);

    lblSummary_ = new QLabel(this);
    lblSummary_->setObjectName("lblSummary");
    lblSummary_->setWordWrap(true);
    QString summary =
        report.Empty() ? QString("No search has run yet.") : ToQString(report.CompletionText());
    if (report.Saved().Total() > 0) {
        summary += "\n" + ToQString(SavedChecksWords(report.Saved()));
    }
    lblSummary_->setText(summary);
    layout->addWidget(lblSummary_);

    lvLastRun_ = new QTableWidget(int(report.Outcomes().size()), int(ColumnTitles().size()), this);
    lvLastRun_->setObjectName("lvLastRun");
    lvLastRun_->setHorizontalHeaderLabels(ColumnTitles());
    lvLastRun_->verticalHeader()->hide();
    lvLastRun_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvLastRun_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < int(report.Outcomes().size()); ++row) {
        const EngineOutcome& outcome = report.Outcomes()[size_t(row)];
        QTableWidgetItem* engine = Cell(outcome.Engine);
        engine->setIcon(RowPicture(PictureOf(outcome.Verdict)));
        lvLastRun_->setItem(row, 0, engine);
        // Later result pages of an engine each have a line of their own.
        lvLastRun_->setItem(
            row, 1,
            Cell(outcome.Page > 1 ? outcome.Phrase + " (page " + std::to_string(outcome.Page) + ")"
                                  : outcome.Phrase));
        lvLastRun_->setItem(row, 2, Cell(VerdictWords(outcome.Verdict)));
        lvLastRun_->setItem(row, 3, Cell(OutcomeWords(outcome)));
    }
    lvLastRun_->resizeColumnsToContents();
    lvLastRun_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(lvLastRun_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName("btnClose");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 320);
}

} // namespace vestrel
