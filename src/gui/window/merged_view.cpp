#include "gui/window/merged_view.h"

#include "gui/window/merged_model.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <array>

namespace vestrel {
namespace {

// The texts share what the numbers, each as wide as its heading, leave.
constexpr std::array<double, 3> kTextWeights = {3.0, 3.0, 2.4}; // title, address, found by

} // namespace

MergedView::MergedView(MergedModel* model, QWidget* parent)
    : QTreeView(parent), model_(model), sorted_(new QSortFilterProxyModel(this)) {
    setObjectName("tvMerged");
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sorted_->setSourceModel(model);
    sorted_->setSortRole(MergedModel::kSortRole);
    sorted_->setSortCaseSensitivity(Qt::CaseInsensitive);
    sorted_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    sorted_->setFilterKeyColumn(-1);
    sorted_->setRecursiveFilteringEnabled(true);
    sorted_->setAutoAcceptChildRows(true);
    setModel(sorted_);
    QHeaderView* heading = header();
    heading->setStretchLastSection(false);
    heading->setSectionResizeMode(QHeaderView::Interactive);
    heading->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    heading->setMinimumSectionSize(24);
    heading->setSortIndicatorClearable(true);
    heading->setSortIndicator(-1, Qt::AscendingOrder);
    heading->setSortIndicatorShown(true);
    heading->setSectionsClickable(true);
    // The core's order is best first; a heading click sorts, the third gives that order back.
    connect(heading, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { sorted_->sort(column, order); });
    connect(heading, &QHeaderView::sectionResized, this, [this] {
        if (!sharing_) {
            dragged_ = true;
        }
    });
    SetByDomain(model->ByDomain());
}

void MergedView::SetFilterText(const QString& text) {
    sorted_->setFilterFixedString(text);
}

void MergedView::SetByDomain(bool byDomain) {
    model_->SetByDomain(byDomain);
    setRootIsDecorated(byDomain);
    sharing_ = true;
    setColumnHidden(MergedModel::kResults, !byDomain);
    sharing_ = false;
    ShareWidth();
}

void MergedView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    ShareWidth();
}

void MergedView::ShareWidth() {
    if (dragged_) {
        return;
    }
    const int width = viewport()->width();
    sharing_ = true;
    int used = 0;
    for (int c = MergedModel::kResults; c < MergedModel::kColumnCount; ++c) {
        if (!isColumnHidden(c)) {
            // Room for the sort arrow beside the heading.
            const QString heading = model_->headerData(c, Qt::Horizontal).toString();
            const int size = header()->fontMetrics().horizontalAdvance(heading) + 20;
            header()->resizeSection(c, size);
            used += size;
        }
    }
    const int room = std::max(width - used, 0);
    double total = 0;
    for (const double weight : kTextWeights) {
        total += weight;
    }
    int texts = 0;
    for (int c = 1; c < int(kTextWeights.size()); ++c) {
        const int size = int(kTextWeights[size_t(c)] / total * room);
        header()->resizeSection(c, size);
        texts += size;
    }
    header()->resizeSection(0, std::max(room - texts, 1));
    sharing_ = false;
}

} // namespace vestrel
