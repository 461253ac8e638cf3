#include "gui/search/compare_dialog.h"

#include "gui/common/text_bytes.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>
#include <tuple>

namespace vestrel {
namespace {

QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QTableWidget* Table(const QString& name, const QStringList& titles, int rows, QWidget* parent) {
    auto* table = new QTableWidget(rows, int(titles.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(titles);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

QString RankText(const std::optional<int>& rank) {
    return rank ? QString::number(*rank) : QString();
}

} // namespace

QStringList TfrmCompare::ColumnTitles() {
    return {"Engine", "Phrase", "URL", "Rank", "Change"};
}

QStringList TfrmCompare::GoneTitles() {
    return {"Engine", "Phrase", "URL", "Old rank"};
}

QColor TfrmCompare::MarkColour(const QString& mark) {
    if (mark == "new") {
        return QColor(0x1f, 0x6f, 0xd0); // blue
    }
    if (mark.startsWith("up")) {
        return QColor(0x1a, 0x8a, 0x2e); // green
    }
    if (mark.startsWith("down")) {
        return QColor(0xc0, 0x30, 0x20); // red
    }
    if (mark == "gone") {
        return QColor(0x80, 0x80, 0x80);
    }
    return QColor(0x40, 0x40, 0x40);
}

TfrmCompare::TfrmCompare(const std::vector<RecordedRow>& listed, const RunSummary& older,
                         const std::vector<RecordedRow>& olderRows,
                         std::function<void(const ResultRow&)> showChart, QWidget* owner)
    : QDialog(owner), listed_(listed), showChart_(std::move(showChart)) {
    setObjectName("frmCompare");
    setWindowTitle("Compare with run " + QString::number(older.Id));
    const std::vector<RankDifference> differences = DiffRuns(olderRows, listed_);
    std::map<std::tuple<std::string, std::string, std::string>, const RankDifference*> byResult;
    std::vector<const RankDifference*> gone;
    int counts[4] = {};
    for (const RankDifference& d : differences) {
        byResult[{d.Engine, d.Phrase, d.Url}] = &d;
        ++counts[int(d.Change)];
        if (d.Change == RankChange::Gone) {
            gone.push_back(&d);
        }
    }

    auto* layout = new QVBoxLayout(this);
    lblCompare_ = new QLabel(this);
    lblCompare_->setObjectName("lblCompare");
    lblCompare_->setWordWrap(true);
    lblCompare_->setText(
        QString("Against run %1 of %2: %3 new, %4 moved, %5 the same, %6 gone")
            .arg(older.Id)
            .arg(QDateTime::fromSecsSinceEpoch(older.Started).toString("yyyy-MM-dd HH:mm"))
            .arg(counts[int(RankChange::New)])
            .arg(counts[int(RankChange::Moved)])
            .arg(counts[int(RankChange::Same)])
            .arg(counts[int(RankChange::Gone)]));
    layout->addWidget(lblCompare_);

    lvCompare_ = Table("lvCompare", ColumnTitles(), int(listed_.size()), this);
    for (int row = 0; row < int(listed_.size()); ++row) {
        const RecordedRow& r = listed_[size_t(row)];
        const auto found = byResult.find({r.Row.Caption, r.Row.Phrase, r.Row.Url});
        const QString mark =
            found != byResult.end() ? ToQString(RankChangeText(*found->second)) : QString("new");
        lvCompare_->setItem(row, 0, Cell(ToQString(r.Row.Caption)));
        lvCompare_->setItem(row, 1, Cell(ToQString(r.Row.Phrase)));
        lvCompare_->setItem(row, 2, Cell(ToQString(r.Row.Url)));
        lvCompare_->setItem(row, 3, Cell(RankText(r.Rank)));
        QTableWidgetItem* change = Cell(mark);
        change->setForeground(MarkColour(mark));
        lvCompare_->setItem(row, 4, change);
    }
    lvCompare_->resizeColumnsToContents();
    layout->addWidget(lvCompare_, 3);

    auto* goneLabel = new QLabel("Gone since that run:", this);
    layout->addWidget(goneLabel);
    lvGone_ = Table("lvGone", GoneTitles(), int(gone.size()), this);
    for (int row = 0; row < int(gone.size()); ++row) {
        const RankDifference& d = *gone[size_t(row)];
        lvGone_->setItem(row, 0, Cell(ToQString(d.Engine)));
        lvGone_->setItem(row, 1, Cell(ToQString(d.Phrase)));
        QTableWidgetItem* url = Cell(ToQString(d.Url));
        url->setForeground(MarkColour("gone"));
        lvGone_->setItem(row, 2, url);
        lvGone_->setItem(row, 3, Cell(RankText(d.OldRank)));
    }
    lvGone_->resizeColumnsToContents();
    layout->addWidget(lvGone_, 1);

    auto* buttons = new QHBoxLayout;
    btnRankChart_ = new QPushButton("&Rank over the runs...", this);
    btnRankChart_->setObjectName("btnRankChart");
    btnRankChart_->setToolTip("The selected row's rank in every recorded run, one line per engine");
    btnRankChart_->setEnabled(false);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setObjectName("btnClose");
    buttons->addWidget(btnRankChart_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lvCompare_, &QTableWidget::itemSelectionChanged, this,
            [this] { btnRankChart_->setEnabled(lvCompare_->currentRow() >= 0); });
    connect(btnRankChart_, &QPushButton::clicked, this, [this] {
        const int row = lvCompare_->currentRow();
        if (row >= 0 && row < int(listed_.size()) && showChart_) {
            showChart_(listed_[size_t(row)].Row);
        }
    });
    resize(820, 520);
}

} // namespace vestrel
