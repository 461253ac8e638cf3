// The result list's view `lvResults`: four equal columns that follow its width, whole-row
// single selection, and the row under the pointer underlined with a hand cursor.
#pragma once

#include <QTableView>

namespace vestrel {

class ResultView : public QTableView {
    Q_OBJECT

public:
    explicit ResultView(QWidget* parent = nullptr);

    // The selected row, or -1 when none is selected.
    int SelectedRow() const;
    // The row under the pointer, or -1.
    int HoverRow() const { return hoverRow_; }

    void setModel(QAbstractItemModel* model) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ShareWidthEqually();
    void SetHoverRow(int row);

    int hoverRow_ = -1;
};

} // namespace vestrel
