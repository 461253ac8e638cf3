// The merged view of a search as a Qt item model: one line per distinct result (the core's
// merged results), or the same results under their registrable domains, each domain a line that
// opens to its results.
#pragma once

#include "documents/merged_results.h"

#include <QAbstractItemModel>
#include <string>
#include <vector>

namespace vestrel {

class MergedModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column {
        kTitle = 0, // a domain's name on a domain's line
        kUrl,
        kFoundBy,
        kResults, // a domain's number of results
        kEngines,
        kBestRank,
        kScore,
        kColumnCount
    };
    // What a heading click sorts by: numbers as numbers, an unknown best rank last.
    static constexpr int kSortRole = Qt::UserRole;

    explicit MergedModel(QObject* parent = nullptr);

    // Takes the core's merged results and their domains; `byDomain` picks the domains' tree.
    // `rowIds` names the row at each place of the list the results were merged from, so a line
    // still finds its rows after others were added or deleted.
    void SetResults(std::vector<MergedResult> merged, std::vector<DomainGroup> domains,
                    std::vector<RowId> rowIds);
    void SetByDomain(bool byDomain);
    bool ByDomain() const { return byDomain_; }
    // The merged result a line shows; null for a domain's line.
    const MergedResult* ResultAt(const QModelIndex& index) const;
    // The lasting ids of a result's rows, in list order.
    std::vector<RowId> RowIdsOf(const MergedResult& result) const;
    // The id of its first row; 0 (no row's) when unknown.
    RowId FirstRowIdOf(const MergedResult& result) const;
    // The domain a domain's line stands for; empty for a result's line.
    std::string DomainAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A domain's figures over its results.
    struct DomainSums {
        int BestRank = 0;
        double Score = 0;
    };

    QVariant ResultData(const MergedResult& result, int column, int role) const;
    QVariant DomainData(size_t group, int column, int role) const;

    std::vector<MergedResult> merged_;
    std::vector<DomainGroup> domains_;
    std::vector<DomainSums> sums_; // one per domain
    std::vector<RowId> rowIds_;    // by the place a result's Rows name
    bool byDomain_ = false;
};

} // namespace vestrel
