// The merged view `tvMerged`: the merged model through a sorting and filtering layer of its
// own, its columns sharing the width until the user drags one, a domain's line opening to its
// results.
#pragma once

#include <QTreeView>

class QSortFilterProxyModel;

namespace vestrel {

class MergedModel;

class MergedView : public QTreeView {
    Q_OBJECT

public:
    explicit MergedView(MergedModel* model, QWidget* parent = nullptr);

    QSortFilterProxyModel* SortedView() const { return sorted_; }
    // Shows only the lines with the text in any column, letter case ignored: a domain whose
    // line holds it with all its results, another one with those of its results that do.
    void SetFilterText(const QString& text);
    // The model's lines or its domains' tree; the Results column only with the domains.
    void SetByDomain(bool byDomain);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShareWidth();

    MergedModel* model_;
    QSortFilterProxyModel* sorted_;
    bool sharing_ = false;
    bool dragged_ = false; // the user sized a column: the widths are theirs from then on
};

} // namespace vestrel
