#include "gui/window/result_view.h"

#include "gui/window/pictures.h"
#include "gui/window/result_model.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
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

// Matches the filter text against the row's four columns and its title only: a snippet or a
// rank matching would hide why a row is there.
class ResultFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetText(const QString& text) {
        if (text != text_) {
            text_ = text;
            invalidateFilter();
        }
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (text_.isEmpty()) {
            return true;
        }
        const QAbstractItemModel* source = sourceModel();
        const int columns = source->columnCount(parent);
        for (int column = 0; column < columns; ++column) {
            if (column >= ResultModel::kRowColumnCount && column != ResultModel::kTitle) {
                continue;
            }
            const QString text = source->index(row, column, parent).data().toString();
            if (text.contains(text_, Qt::CaseInsensitive)) {
                return true;
            }
        }
        return false;
    }

private:
    QString text_;
};

// A share of 0.25 is handed out as 2500. Rounding can miss the full scale, as three thirds give
// 9999, so SetColumnShares divides by the actual total instead.
constexpr int kShareScale = 10000;

} // namespace

ResultView::ResultView(QWidget* parent) : QTableView(parent), sorted_(new ResultFilter(this)) {
    setObjectName("lvResults");
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setIconSize(QSize(kRowPictureSize, kRowPictureSize));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    sorted_->setSortRole(ResultModel::kSortRole);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { sorted_->sort(column, order); });
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!sharing_) {
            TakeSharesFromSections();
        }
    });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &ResultView::ShowColumnMenu);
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
    // The details' columns wait until the user asks for them.
    for (int column = ResultModel::kRowColumnCount; column < model->columnCount(); ++column) {
        HideColumn(column, true);
    }
    ShareWidth();
}

void ResultView::SetFilterText(const QString& text) {
    static_cast<ResultFilter*>(sorted_)->SetText(text);
}

std::vector<int> ResultView::ColumnShares() const {
    std::vector<int> shares;
    for (const double share : shares_) {
        shares.push_back(std::max(1, int(std::lround(share * kShareScale))));
    }
    return shares;
}

void ResultView::SetColumnShares(const std::vector<int>& shares) {
    const int columns = horizontalHeader()->count();
    const long total = std::accumulate(shares.begin(), shares.end(), 0L);
    const bool usable = !shares.empty() && int(shares.size()) <= columns && total > 0 &&
                        std::all_of(shares.begin(), shares.end(), [](int s) { return s > 0; });
    shares_.clear();
    if (usable) {
        // Only proportions count; a column the stored list lacks takes the list's mean.
        for (const int share : shares) {
            shares_.push_back(double(share) / kShareScale);
        }
        shares_.resize(size_t(columns), double(total) / kShareScale / double(shares.size()));
    }
    ShareWidth();
}

QStringList ResultView::ShownColumns() const {
    QStringList headings;
    for (const int column : VisibleColumns()) {
        headings << ResultModel::Heading(column);
    }
    return headings;
}

void ResultView::SetShownColumns(const QStringList& headings) {
    const int columns = horizontalHeader()->count();
    std::vector<bool> shown(size_t(columns), false);
    bool any = false;
    for (int column = 0; column < columns; ++column) {
        shown[size_t(column)] = headings.contains(ResultModel::Heading(column));
        any = any || shown[size_t(column)];
    }
    for (int column = 0; column < columns; ++column) {
        HideColumn(column, any ? !shown[size_t(column)] : column >= ResultModel::kRowColumnCount);
    }
    ShareWidth();
}

void ResultView::ShowColumn(int column, bool shown) {
    if (column < 0 || column >= horizontalHeader()->count() || isColumnHidden(column) != shown) {
        return;
    }
    if (!shown && VisibleColumns().size() <= 1) {
        return;
    }
    HideColumn(column, !shown);
    ShareWidth();
}

void ResultView::ShowColumnMenu(const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName("mnuColumns");
    const std::vector<int> visible = VisibleColumns();
    for (int column = 0; column < horizontalHeader()->count(); ++column) {
        QAction* action = menu.addAction(ResultModel::Heading(column));
        action->setCheckable(true);
        action->setChecked(!isColumnHidden(column));
        // The last column shown cannot be hidden: a list without columns shows nothing.
        action->setEnabled(isColumnHidden(column) || visible.size() > 1);
        connect(action, &QAction::toggled, this,
                [this, column](bool checked) { ShowColumn(column, checked); });
    }
    menu.exec(horizontalHeader()->viewport()->mapToGlobal(at));
}

// Before any drag: a rank needs little room and a snippet much; every other column the same.
double ResultView::UndraggedShare(int column) {
    switch (column) {
    case ResultModel::kRank:
        return 0.4;
    case ResultModel::kChange:
        return 0.5;
    case ResultModel::kSnippet:
        return 2.0;
    default:
        return 1.0;
    }
}

// Hiding or showing a section resizes it: that is no drag of the user's.
void ResultView::HideColumn(int column, bool hidden) {
    sharing_ = true;
    setColumnHidden(column, hidden);
    sharing_ = false;
}

std::vector<int> ResultView::VisibleColumns() const {
    std::vector<int> visible;
    for (int column = 0; column < horizontalHeader()->count(); ++column) {
        if (!isColumnHidden(column)) {
            visible.push_back(column);
        }
    }
    return visible;
}

void ResultView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    ShareWidth();
}

// Equal shares until the user drags a column; the shown columns share the width in proportion
// to their shares, and the first shown takes what the division leaves.
void ResultView::ShareWidth() {
    const int columns = horizontalHeader()->count();
    const std::vector<int> visible = VisibleColumns();
    if (visible.empty()) {
        return;
    }
    sharing_ = true;
    const int width = viewport()->width();
    const int count = int(visible.size());
    const bool dragged = int(shares_.size()) == columns;
    const auto share = [&](int c) { return dragged ? shares_[size_t(c)] : UndraggedShare(c); };
    double total = 0;
    bool equal = true;
    for (const int c : visible) {
        total += share(c);
        equal = equal && share(c) == share(visible[0]);
    }
    int used = 0;
    for (int k = 1; k < count; ++k) {
        const int c = visible[size_t(k)];
        // Equal shares divide in whole pixels, the first column taking what is left over.
        const int size =
            !dragged && equal ? width / count : int(std::lround(share(c) / total * width));
        horizontalHeader()->resizeSection(c, size);
        used += size;
    }
    horizontalHeader()->resizeSection(visible[0], std::max(width - used, 1));
    sharing_ = false;
}

// A column the user dragged: every column keeps its share of the width from then on, and the
// last one shown gives or takes what the drag changed, so the row still fills the width. A
// hidden column keeps the share it had (an average one if it never had one).
void ResultView::TakeSharesFromSections() {
    const int columns = horizontalHeader()->count();
    const int width = viewport()->width();
    const std::vector<int> visible = VisibleColumns();
    if (visible.empty() || width <= 0) {
        return;
    }
    if (int(shares_.size()) != columns) {
        shares_.resize(size_t(columns));
        for (int c = 0; c < columns; ++c) {
            shares_[size_t(c)] = UndraggedShare(c) / double(visible.size());
        }
    }
    double before = 0;
    for (const int c : visible) {
        before += shares_[size_t(c)];
    }
    int used = 0;
    for (size_t k = 0; k + 1 < visible.size(); ++k) {
        const int size = horizontalHeader()->sectionSize(visible[k]);
        shares_[size_t(visible[k])] = double(size) / width;
        used += size;
    }
    const int lastColumn = visible.back();
    const int last = std::max(width - used, horizontalHeader()->minimumSectionSize());
    shares_[size_t(lastColumn)] = double(last) / width;
    // The hidden columns keep their size beside the shown ones, whatever scale they were on.
    if (before > 0) {
        for (int c = 0; c < columns; ++c) {
            if (isColumnHidden(c)) {
                shares_[size_t(c)] /= before;
            }
        }
    }
    sharing_ = true;
    horizontalHeader()->resizeSection(lastColumn, last);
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
