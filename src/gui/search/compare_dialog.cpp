/*
 * Shows the results a compare found gone under its one-line summary, and hands a picked one to the
 * caller's chart callback. The constructor copies the gone differences into gone_ and fills the
 * table from them once, so table row N stays element N of gone_. The button's click relies on that
 * match to find the result behind the current row.
 */
#include "gui/search/compare_dialog.h"

#include "gui/common/text_bytes.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vestrel {
namespace {

// The flags leave out ItemIsEditable, so a double click or a key press cannot change a cell's
// text.
QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A missing rank gives an empty cell, so it cannot be mistaken for a rank of 0.
QString RankText(const std::optional<int>& rank) {
    return rank ? QString::number(*rank) : QString();
}

} // namespace

QStringList TfrmCompare::GoneTitles() {
    return {"Engine", "Phrase", "URL", "Old rank"};
}

TfrmCompare::TfrmCompare(const CompareMarks& marks, std::function<void(const ResultRow&)> showChart,
                         QWidget* owner)
    : QDialog(owner), gone_(marks.Gone), showChart_(std::move(showChart)) {
    setObjectName("frmCompare");
    setWindowTitle("Gone since run " + QString::number(marks.Older.Id));

    auto* layout = new QVBoxLayout(this);
    lblCompare_ = new QLabel(CompareSummary(marks), this);
    lblCompare_->setObjectName("lblCompare");
    lblCompare_->setWordWrap(true);
    layout->addWidget(lblCompare_);

    auto* goneLabel = new QLabel("Gone since that run:", this);
    layout->addWidget(goneLabel);
    const QStringList titles = GoneTitles();
    lvGone_ = new QTableWidget(int(gone_.size()), int(titles.size()), this);
    lvGone_->setObjectName("lvGone");
    lvGone_->setHorizontalHeaderLabels(titles);
    lvGone_->verticalHeader()->hide();
    lvGone_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvGone_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvGone_->horizontalHeader()->setStretchLastSection(true);
    // The rows keep the order of gone_. Turning on sorting by heading would break the lookup by
    // row number in the chart button's handler.
    for (int row = 0; row < int(gone_.size()); ++row) {
        const RankDifference& d = gone_[size_t(row)];
        lvGone_->setItem(row, 0, Cell(ToQString(d.Engine)));
        lvGone_->setItem(row, 1, Cell(ToQString(d.Phrase)));
        QTableWidgetItem* url = Cell(ToQString(d.Url));
        url->setBackground(MarkTint("gone"));
        lvGone_->setItem(row, 2, url);
        lvGone_->setItem(row, 3, Cell(RankText(d.OldRank)));
    }
    lvGone_->resizeColumnsToContents();
    layout->addWidget(lvGone_, 1);

    auto* buttons = new QHBoxLayout;
    btnRankChart_ = new QPushButton("&Rank over the runs...", this);
    btnRankChart_->setObjectName("btnRankChart");
    btnRankChart_->setToolTip(
        "The selected result's rank in every recorded run, one line per engine");
    // Nothing is selected at the start; the selection handler below enables the button once there
    // is a current row.
    btnRankChart_->setEnabled(false);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setObjectName("btnClose");
    buttons->addWidget(btnRankChart_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // A Close button has the reject role, so its click arrives as rejected and never as accepted.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lvGone_, &QTableWidget::itemSelectionChanged, this,
            [this] { btnRankChart_->setEnabled(lvGone_->currentRow() >= 0); });
    connect(btnRankChart_, &QPushButton::clicked, this, [this] {
        const int row = lvGone_->currentRow();
        // An empty showChart_ is allowed: the click then does nothing, where calling it would
        // throw.
        if (row >= 0 && row < int(gone_.size()) && showChart_) {
            const RankDifference& d = gone_[size_t(row)];
            // Only engine, phrase and URL identify the result to the callback; the old rank is not
            // passed on.
            showChart_(ResultRow{d.Engine, d.Phrase, d.Url, {}, kImagePending});
        }
    });
    resize(720, 360);
}

} // namespace vestrel
