#include "gui/window/merged_view.h"

#include "gui/window/merged_model.h"

#include <QHeaderView>
#include <QItemSelectionModel>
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
    setContextMenuPolicy(Qt::CustomContextMenu);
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
    // Kept by name as the user opens and closes them: a walk over every line to ask would cost
    // each remake of a long list.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& line) {
        open_.insert(model_->DomainAt(sorted_->mapToSource(line)));
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& line) {
        open_.erase(model_->DomainAt(sorted_->mapToSource(line)));
    });
    SetByDomain(model->ByDomain());
}

void MergedView::SetFilterText(const QString& text) {
    sorted_->setFilterFixedString(text);
}

void MergedView::SetByDomain(bool byDomain) {
    open_.clear(); // the other view starts with every domain closed
    model_->SetByDomain(byDomain);
    setRootIsDecorated(byDomain);
    sharing_ = true;
    setColumnHidden(MergedModel::kResults, !byDomain);
    sharing_ = false;
    ShareWidth();
}

std::vector<const MergedResult*> MergedView::SelectedResults() const {
    std::vector<const MergedResult*> results;
    const QItemSelectionModel* selection = selectionModel();
    if (selection == nullptr || !selection->hasSelection()) {
        return results;
    }
    const auto take = [&](const QModelIndex& line) {
        if (const MergedResult* result = model_->ResultAt(sorted_->mapToSource(line))) {
            results.push_back(result);
        }
    };
    // Walked as shown, so the results come in the view's order whatever order they were picked,
    // each once: a result stands under one domain only.
    for (int r = 0; r < sorted_->rowCount(); ++r) {
        const QModelIndex line = sorted_->index(r, 0);
        const bool picked = selection->isSelected(line);
        if (picked) {
            take(line);
        }
        for (int c = 0; c < sorted_->rowCount(line); ++c) {
            const QModelIndex result = sorted_->index(c, 0, line);
            if (picked || selection->isSelected(result)) {
                take(result);
            }
        }
    }
    return results;
}

bool MergedView::IsResultLine(const QModelIndex& index) const {
    return index.isValid() && model_->ResultAt(sorted_->mapToSource(index)) != nullptr;
}

MergedView::Place MergedView::CurrentPlace() const {
    Place place;
    const QItemSelectionModel* selection = selectionModel();
    const auto note = [&](const QModelIndex& line) {
        const QModelIndex source = sorted_->mapToSource(line);
        if (const MergedResult* result = model_->ResultAt(source)) {
            place.PickedResults.insert(model_->FirstRowIdOf(*result));
        } else {
            place.PickedDomains.insert(model_->DomainAt(source));
        }
    };
    if (selection != nullptr) {
        for (const QModelIndex& line : selection->selectedRows()) {
            note(line);
        }
    }
    place.OpenDomains = open_;
    return place;
}

void MergedView::RestorePlace(const Place& place) {
    if (place.Empty() || selectionModel() == nullptr) {
        return;
    }
    QItemSelection picked;
    const int last = sorted_->columnCount() - 1;
    const auto pickIf = [&](const QModelIndex& line, bool wanted) {
        if (wanted) {
            picked.select(line, line.siblingAtColumn(last));
        }
    };
    const auto isPicked = [&](const QModelIndex& line) {
        const QModelIndex source = sorted_->mapToSource(line);
        const MergedResult* result = model_->ResultAt(source);
        return result != nullptr ? place.PickedResults.contains(model_->FirstRowIdOf(*result))
                                 : place.PickedDomains.contains(model_->DomainAt(source));
    };
    for (int r = 0; r < sorted_->rowCount(); ++r) {
        const QModelIndex line = sorted_->index(r, 0);
        pickIf(line, isPicked(line));
        if (place.OpenDomains.contains(model_->DomainAt(sorted_->mapToSource(line)))) {
            expand(line);
        }
        for (int c = 0; c < sorted_->rowCount(line); ++c) {
            const QModelIndex result = sorted_->index(c, 0, line);
            pickIf(result, isPicked(result));
        }
    }
    selectionModel()->select(picked, QItemSelectionModel::ClearAndSelect);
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
