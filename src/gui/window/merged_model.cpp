#include "gui/window/merged_model.h"

#include "gui/common/text_bytes.h"
#include "gui/window/result_model.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vestrel {
namespace {

// "Bing 2, Yahoo 5"; an engine whose rank is not known stands alone.
QString FoundByWords(const std::vector<EngineRank>& foundBy) {
    QStringList words;
    for (const EngineRank& engine : foundBy) {
        words << (engine.Rank > 0
                      ? QStringLiteral("%1 %2").arg(ToQString(engine.Engine)).arg(engine.Rank)
                      : ToQString(engine.Engine));
    }
    return words.join(QStringLiteral(", "));
}

QVariant RankText(int rank) {
    return rank > 0 ? QString::number(rank) : QString();
}

QVariant RankKey(int rank) {
    return rank > 0 ? rank : std::numeric_limits<int>::max();
}

QString ScoreText(double score) {
    return QString::number(score, 'f', 2);
}

constexpr quintptr kTopLevel = 0;

} // namespace

MergedModel::MergedModel(QObject* parent) : QAbstractItemModel(parent) {}

void MergedModel::SetResults(std::vector<MergedResult> merged, std::vector<DomainGroup> domains,
                             std::vector<RowId> rowIds) {
    beginResetModel();
    merged_ = std::move(merged);
    domains_ = std::move(domains);
    rowIds_ = std::move(rowIds);
    sums_.assign(domains_.size(), {});
    for (size_t g = 0; g < domains_.size(); ++g) {
        for (const size_t k : domains_[g].Results) {
            const MergedResult& result = merged_[k];
            sums_[g].Score += result.Score;
            if (result.BestRank > 0 &&
                (sums_[g].BestRank == 0 || result.BestRank < sums_[g].BestRank)) {
                sums_[g].BestRank = result.BestRank;
            }
        }
    }
    endResetModel();
}

void MergedModel::SetByDomain(bool byDomain) {
    if (byDomain == byDomain_) {
        return;
    }
    beginResetModel();
    byDomain_ = byDomain;
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

const MergedResult* MergedModel::ResultAt(const QModelIndex& index) const {
    if (!index.isValid()) {
        return nullptr;
    }
    if (!byDomain_) {
        return &merged_[size_t(index.row())];
    }
    if (index.internalId() == kTopLevel) {
        return nullptr;
    }
    const DomainGroup& group = domains_[size_t(index.internalId() - 1)];
    return &merged_[group.Results[size_t(index.row())]];
}

std::vector<RowId> MergedModel::RowIdsOf(const MergedResult& result) const {
    std::vector<RowId> ids;
    ids.reserve(result.Rows.size());
    for (const std::size_t row : result.Rows) {
        if (row < rowIds_.size()) {
            ids.push_back(rowIds_[row]);
        }
    }
    return ids;
}

RowId MergedModel::FirstRowIdOf(const MergedResult& result) const {
    return !result.Rows.empty() && result.Rows.front() < rowIds_.size()
               ? rowIds_[result.Rows.front()]
               : 0;
}

std::string MergedModel::DomainAt(const QModelIndex& index) const {
    if (!byDomain_ || !index.isValid() || index.internalId() != kTopLevel) {
        return {};
    }
    return domains_[size_t(index.row())].Domain;
}

QModelIndex MergedModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= kColumnCount || row >= rowCount(parent)) {
        return {};
    }
    // A domain's result carries its domain's number, plus one; every other line none.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row()) + 1 : kTopLevel);
}

QModelIndex MergedModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTopLevel) {
        return {};
    }
    return createIndex(int(child.internalId() - 1), 0, kTopLevel);
}

int MergedModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return int(byDomain_ ? domains_.size() : merged_.size());
    }
    if (!byDomain_ || parent.column() != 0 || parent.internalId() != kTopLevel) {
        return 0;
    }
    return int(domains_[size_t(parent.row())].Results.size());
}

int MergedModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

QVariant MergedModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() >= kResults) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (const MergedResult* result = ResultAt(index)) {
        return ResultData(*result, index.column(), role);
    }
    return DomainData(size_t(index.row()), index.column(), role);
}

QVariant MergedModel::ResultData(const MergedResult& result, int column, int role) const {
    const bool sorting = role == kSortRole;
    if (role == Qt::ToolTipRole) {
        return ResultModel::ShownUpTo(result.Url, ResultModel::kTipBytes);
    }
    if (role != Qt::DisplayRole && !sorting) {
        return {};
    }
    switch (column) {
    case kTitle:
        return ResultModel::Shown(result.Title);
    case kUrl:
        return ResultModel::Shown(result.Url);
    case kFoundBy:
        return FoundByWords(result.FoundBy);
    case kResults:
        return sorting ? QVariant(1) : QVariant(QString());
    case kEngines:
        return sorting ? QVariant(int(result.Engines)) : QVariant(QString::number(result.Engines));
    case kBestRank:
        return sorting ? RankKey(result.BestRank) : RankText(result.BestRank);
    case kScore:
        return sorting ? QVariant(result.Score) : QVariant(ScoreText(result.Score));
    default:
        return {};
    }
}

QVariant MergedModel::DomainData(size_t g, int column, int role) const {
    const bool sorting = role == kSortRole;
    if (role != Qt::DisplayRole && !sorting) {
        return {};
    }
    const DomainGroup& group = domains_[g];
    switch (column) {
    case kTitle:
        return ToQString(group.Domain);
    case kResults:
        return sorting ? QVariant(int(group.Results.size()))
                       : QVariant(QString::number(group.Results.size()));
    case kEngines:
        return sorting ? QVariant(int(group.Engines)) : QVariant(QString::number(group.Engines));
    case kBestRank:
        return sorting ? RankKey(sums_[g].BestRank) : RankText(sums_[g].BestRank);
    case kScore:
        return sorting ? QVariant(sums_[g].Score) : QVariant(ScoreText(sums_[g].Score));
    default:
        return sorting ? QVariant(QString()) : QVariant();
    }
}

QVariant MergedModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractItemModel::headerData(section, orientation, role);
    }
    switch (section) {
    case kTitle:
        return byDomain_ ? QStringLiteral("Domain / Title") : QStringLiteral("Title");
    case kUrl:
        return QStringLiteral("URL");
    case kFoundBy:
        return QStringLiteral("Found by");
    case kResults:
        return QStringLiteral("Results");
    case kEngines:
        return QStringLiteral("Engines");
    case kBestRank:
        return QStringLiteral("Best rank");
    case kScore:
        return QStringLiteral("Score");
    default:
        return {};
    }
}

Qt::ItemFlags MergedModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (ResultAt(index) != nullptr) {
        flags |= Qt::ItemNeverHasChildren;
    }
    return flags;
}

} // namespace vestrel
