/*
 * Sets up the result table and tracks the row under the pointer. Mouse moves and leave events feed
 * SetHoverRow, which stores the row and asks for a repaint; the delegate reads it back while
 * painting and underlines that row's text. Column widths are shared out again when the model or
 * the size changes, because fixed sections do not stretch by themselves.
 */
#include "app/result_view.h"

#include "app/pictures.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace vestrel {
namespace {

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

} // namespace

ResultView::ResultView(QWidget* parent) : QTableView(parent) {
    setObjectName("lvResults");
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setIconSize(QSize(kRowPictureSize, kRowPictureSize));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, move events would come only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setItemDelegate(new HoverUnderlineDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowPictureSize + 2);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int ResultView::SelectedRow() const {
    // There is no selection model until a model is set.
    if (selectionModel() == nullptr) {
        return -1;
    }
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void ResultView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    ShareWidthEqually();
}

void ResultView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    ShareWidthEqually();
}

// The first column takes what the division leaves over.
void ResultView::ShareWidthEqually() {
    const int columns = horizontalHeader()->count();
    if (columns == 0) {
        return;
    }
    const int width = viewport()->width();
    // Integer division: 803 pixels over four columns give 200 each, and the first gets 803 - 600 =
    // 203, so the widths add up exactly.
    const int each = width / columns;
    horizontalHeader()->resizeSection(0, width - each * (columns - 1));
    for (int c = 1; c < columns; ++c) {
        horizontalHeader()->resizeSection(c, each);
    }
}

void ResultView::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    // Below the last row indexAt gives an invalid index whose row is -1, which clears the hover.
    SetHoverRow(indexAt(event->position().toPoint()).row());
}

void ResultView::leaveEvent(QEvent* event) {
    QTableView::leaveEvent(event);
    SetHoverRow(-1);
}

void ResultView::SetHoverRow(int row) {
    // Moves within one row stop here, sparing a repaint for each.
    if (row == hoverRow_) {
        return;
    }
    hoverRow_ = row;
    if (row >= 0) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
    // Both the old and the new row must be redrawn, hence the whole viewport.
    viewport()->update();
}

} // namespace vestrel
