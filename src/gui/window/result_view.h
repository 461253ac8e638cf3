// The result list's view `lvResults`: columns that share its width (equally until the user
// drags them) and follow it, shown or hidden from the heading's context menu, whole-row
// selection of one or several rows, a heading click that sorts the view only, a filter, and the
// row under the pointer underlined with a hand cursor.
#pragma once

#include <QStringList>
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

    // Shows only rows with the text in the row's four columns or its title, letter case
    // ignored; empty shows all.
    void SetFilterText(const QString& text);

    // The columns' widths as shares of the width (any scale), one per column, shown or not;
    // the shown ones share the width in these proportions. Empty or unusable: equal. A shorter
    // list (from before there were more columns) gives the columns it lacks an average share.
    std::vector<int> ColumnShares() const;
    void SetColumnShares(const std::vector<int>& shares);

    // The headings of the columns shown, in column order. Setting names no column: the
    // model's first four columns are shown; unknown headings are passed over.
    QStringList ShownColumns() const;
    void SetShownColumns(const QStringList& headings);
    // Shows or hides one column; the last one shown stays.
    void ShowColumn(int column, bool shown);
    // The heading's menu `mnuColumns`: one ticked entry per column shown.
    void ShowColumnMenu(const QPoint& at);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ShareWidth();
    std::vector<int> VisibleColumns() const;
    void HideColumn(int column, bool hidden);
    static double UndraggedShare(int column);
    void TakeSharesFromSections();
    void SetHoverRow(int row);

    QSortFilterProxyModel* sorted_;
    std::vector<double> shares_; // per column, of the width when shown; empty: equal
    bool sharing_ = false;       // the view itself is sizing the sections
    int hoverRow_ = -1;
};

} // namespace vestrel
