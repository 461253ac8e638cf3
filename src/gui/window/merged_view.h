// The merged view `tvMerged`: the merged model through a sorting and filtering layer of its
// own, its columns sharing the width until the user drags one, a domain's line opening to its
// results; the results its selection stands for, for the row commands.
#pragma once

#include "common/result_details.h"

#include <QTreeView>
#include <set>
#include <string>
#include <vector>

class QSortFilterProxyModel;

namespace vestrel {

class MergedModel;
struct MergedResult;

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

    // The results the selected lines stand for, each once, top to bottom as shown: a result's
    // line for itself, a domain's line for every result the filter leaves under it.
    std::vector<const MergedResult*> SelectedResults() const;
    // Whether the line at this index of the view (not of the model) is a result's.
    bool IsResultLine(const QModelIndex& index) const;

    // The domains the user opened and the lines they picked, to be given back once the lines
    // are remade from the rows: a result is known by its first row, a domain by its name.
    struct Place {
        std::set<std::string> OpenDomains;
        std::set<std::string> PickedDomains;
        std::set<RowId> PickedResults;
        bool Empty() const {
            return OpenDomains.empty() && PickedDomains.empty() && PickedResults.empty();
        }
    };
    Place CurrentPlace() const;
    void RestorePlace(const Place& place);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShareWidth();

    MergedModel* model_;
    QSortFilterProxyModel* sorted_;
    bool sharing_ = false;
    bool dragged_ = false;       // the user sized a column: the widths are theirs from then on
    std::set<std::string> open_; // the domains opened, by name
};

} // namespace vestrel
