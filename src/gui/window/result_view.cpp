/*
 * Shows a model in a table through a sorting and filtering proxy, keeps the columns filling the
 * viewport, and marks the row under the pointer. The view and its delegate handle proxy rows;
 * SelectedRows maps them back to the model's. Widths go two ways: ShareWidth turns shares_ into
 * section sizes, and TakeSharesFromSections turns a drag into shares_. Both raise sectionResized
 * when they size a section, and sharing_ tells those signals from the user's.
 */
#include "gui/window/result_view.h"

#include "gui/window/pictures.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace vestrel {
namespace {

// Underlines the hovered row as it is painted. index.row() and HoverRow() both count rows of the
// sorted view, so they compare without mapping. The base call comes first, so a font supplied by
// the model cannot replace the underline.
class HoverUnderlineDelegate : public QStyledItemDelegate {
public:
    explicit HoverUnderlineDelegate(ResultView* view) : QStyledItemDelegate(view), view_(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() == view_->HoverRow()) {
            option->font.setUnderline(true);
        }
    }

private:
    ResultView* view_;
};

// A share of 0.25 is handed out as 2500. Rounding can miss the full scale, as three thirds give
// 9999, so SetColumnShares divides by the actual total instead.
constexpr int kShareScale = 10000;

} // namespace

ResultView::ResultView(QWidget* parent)
    : QTableView(parent), sorted_(new QSortFilterProxyModel(this)) {
    setObjectName("lvResults");
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setIconSize(QSize(kRowPictureSize, kRowPictureSize));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, move events arrive only while a button is pressed, and the hover row would
    // not follow the pointer.
    setMouseTracking(true);
    setItemDelegate(new HoverUnderlineDelegate(this));
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowPictureSize + 2);
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(24);

    // A heading click sorts ascending, then descending, then back to the list's own order.
    sorted_->setSortCaseSensitivity(Qt::CaseInsensitive);
    sorted_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    sorted_->setFilterKeyColumn(-1);
    header->setSortIndicatorClearable(true);
    // Section -1 means unsorted. When a click clears the indicator, the connection below passes -1
    // to sort, which restores the source order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { sorted_->sort(column, order); });
    connect(header, &QHeaderView::sectionResized, this, [this] {
        // resizeSection raises this signal too; without the flag, ShareWidth would overwrite the
        // shares it is still reading.
        if (!sharing_) {
            TakeSharesFromSections();
        }
    });
}

int ResultView::SelectedRow() const {
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> ResultView::SelectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const QModelIndex source = sorted_->mapToSource(index);
        if (source.isValid()) {
            rows.push_back(source.row());
        }
    }
    // The selection follows the user's clicks and the view's sorting, not the list. SelectedRow
    // relies on this sort to return the lowest row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ResultView::setModel(QAbstractItemModel* model) {
    if (model == nullptr) {
        QTableView::setModel(nullptr);
        sorted_->setSourceModel(nullptr);
        return;
    }
    sorted_->setSourceModel(model);
    QTableView::setModel(sorted_);
    ShareWidth();
}

void ResultView::SetFilterText(const QString& text) {
    sorted_->setFilterFixedString(text);
}

std::vector<int> ResultView::ColumnShares() const {
    std::vector<int> shares;
    for (const double share : shares_) {
        shares.push_back(int(std::lround(share * kShareScale)));
    }
    return shares;
}

void ResultView::SetColumnShares(const std::vector<int>& shares) {
    // The count is compared with the header's, so the model must be set first; with no columns
    // yet, the shares are dropped. Shares of 1, 1 and 2 become 0.25, 0.25 and 0.5.
    const int columns = horizontalHeader()->count();
    const long total = std::accumulate(shares.begin(), shares.end(), 0L);
    const bool usable = int(shares.size()) == columns && total > 0 &&
                        std::all_of(shares.begin(), shares.end(), [](int s) { return s > 0; });
    shares_.clear();
    if (usable) {
        for (const int share : shares) {
            shares_.push_back(double(share) / double(total));
        }
    }
    ShareWidth();
}

void ResultView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    ShareWidth();
}

// Equal shares until the user drags a column; the first column takes what the division leaves.
void ResultView::ShareWidth() {
    const int columns = horizontalHeader()->count();
    if (columns == 0) {
        return;
    }
    sharing_ = true;
    const int width = viewport()->width();
    if (int(shares_.size()) != columns) {
        const int each = width / columns;
        horizontalHeader()->resizeSection(0, width - each * (columns - 1));
        for (int c = 1; c < columns; ++c) {
            horizontalHeader()->resizeSection(c, each);
        }
    } else {
        int used = 0;
        for (int c = 1; c < columns; ++c) {
            const int size = int(std::lround(shares_[size_t(c)] * width));
            horizontalHeader()->resizeSection(c, size);
            used += size;
        }
        // Rounding differences land in the first column: four shares of 0.25 over 802 pixels make
        // 201 for each of the others and 199 for the first.
        horizontalHeader()->resizeSection(0, std::max(width - used, 1));
    }
    sharing_ = false;
}

// A column the user dragged: every column keeps its share of the width from then on, and the
// last one gives or takes what the drag changed, so the row still fills the width.
void ResultView::TakeSharesFromSections() {
    const int columns = horizontalHeader()->count();
    const int width = viewport()->width();
    if (columns == 0 || width <= 0) {
        return;
    }
    shares_.assign(size_t(columns), 0.0);
    int used = 0;
    for (int c = 0; c + 1 < columns; ++c) {
        const int size = horizontalHeader()->sectionSize(c);
        shares_[size_t(c)] = double(size) / width;
        used += size;
    }
    // The last column does not go below the header's minimum. With 800 pixels and 300, 200 and 200
    // used, it gets 100 and a share of 0.125.
    const int last = std::max(width - used, horizontalHeader()->minimumSectionSize());
    shares_[size_t(columns - 1)] = double(last) / width;
    sharing_ = true;
    horizontalHeader()->resizeSection(columns - 1, last);
    sharing_ = false;
}

void ResultView::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    // Over empty space indexAt gives an invalid index, whose row is -1, and that clears the hover.
    SetHoverRow(indexAt(event->position().toPoint()).row());
}

void ResultView::leaveEvent(QEvent* event) {
    QTableView::leaveEvent(event);
    SetHoverRow(-1);
}

void ResultView::SetHoverRow(int row) {
    // Moves within one row stop here and cause no repaint. A new row repaints the whole viewport,
    // as the old row must lose its underline too.
    if (row == hoverRow_) {
        return;
    }
    hoverRow_ = row;
    if (row >= 0) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
    viewport()->update();
}

} // namespace vestrel
