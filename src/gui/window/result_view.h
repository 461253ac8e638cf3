// The result list's view `lvResults`: columns that share its width (equally until the user
// drags them) and follow it, whole-row selection of one or several rows, a heading click that
// sorts the view only, a filter, and the row under the pointer underlined with a hand cursor.
#pragma once

#include <QTableView>
#include <vector>

class QSortFilterProxyModel;

namespace vestrel {

class ResultView : public QTableView {
    Q_OBJECT

public:
    explicit ResultView(QWidget* parent = nullptr);

    // The first selected row of the list (not of the sorted view), or -1 when none is selected.
    int SelectedRow() const;
    // Every selected row of the list, in the list's order.
    std::vector<int> SelectedRows() const;
    // The row under the pointer, or -1.
    int HoverRow() const { return hoverRow_; }

    // The view shows `model` through a sorting and filtering layer of its own: the model's
    // order, and with it the list's, never changes. Null lets go of the model.
    void setModel(QAbstractItemModel* model) override;
    QSortFilterProxyModel* SortedView() const { return sorted_; }

    // Shows only rows with the text in any column, letter case ignored; empty shows all.
    void SetFilterText(const QString& text);

    // The columns' widths as shares of the width (any scale); empty or wrong in size: equal.
    std::vector<int> ColumnShares() const;
    void SetColumnShares(const std::vector<int>& shares);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ShareWidth();
    void TakeSharesFromSections();
    void SetHoverRow(int row);

    QSortFilterProxyModel* sorted_;
    std::vector<double> shares_; // per column, summing to 1; empty: equal
    bool sharing_ = false;       // the view itself is sizing the sections
    int hoverRow_ = -1;
};

} // namespace vestrel
