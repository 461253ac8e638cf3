#include "gui/window/result_model.h"

#include "gui/common/text_bytes.h"
#include "gui/window/pictures.h"

#include <algorithm>
#include <limits>

namespace vestrel {

QString ResultModel::Shown(std::string_view text) {
    return ShownUpTo(text, kShownBytes);
}

QString ResultModel::ShownUpTo(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) {
        return ToQString(text);
    }
    // Cut before a UTF-8 continuation byte, so the last character shown is whole.
    size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return ToQString(text.substr(0, cut)) + QChar(0x2026);
}

QString ResultModel::ToolTip(const std::string& url, std::string_view snippet) {
    if (snippet.empty()) {
        return ShownUpTo(url, kTipBytes);
    }
    // As rich text, so a long snippet wraps instead of stretching the tip across the screen.
    return QStringLiteral("<p>%1</p><p>%2</p>")
        .arg(ShownUpTo(url, kTipBytes).toHtmlEscaped(),
             ShownUpTo(snippet, kTipBytes).toHtmlEscaped());
}

QString ResultModel::Heading(int column) {
    switch (column) {
    case kEngine:
        return QStringLiteral("Engine");
    case kPhrase:
        return QStringLiteral("Phrase");
    case kUrl:
        return QStringLiteral("URL");
    case kStatus:
        return QStringLiteral("Status");
    case kRank:
        return QStringLiteral("Rank");
    case kTitle:
        return QStringLiteral("Title");
    case kSnippet:
        return QStringLiteral("Snippet");
    case kFoundBy:
        return QStringLiteral("Found by");
    case kChange:
        return QStringLiteral("Change");
    default:
        return {};
    }
}

ResultModel::ResultModel(ResultList& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), shown_(int(rows.Count())) {
    for (int k = 0; k < int(pictures_.size()); ++k) {
        pictures_[size_t(k)] = RowPicture(k);
    }
    // The list holds this model as an observer until the destructor takes it off again, so the
    // list must outlive the model.
    rows_.AddObserver(this);
}

ResultModel::~ResultModel() {
    rows_.RemoveObserver(this);
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const size_t at = size_t(index.row());
    if (role == Qt::DisplayRole) {
        return DisplayText(at, index.column());
    }
    if (role == kSortRole) {
        return SortKey(at, index.column());
    }
    if (role == Qt::TextAlignmentRole && index.column() == kRank) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    // A marked row is tinted across, so its change shows with the Change column hidden too.
    if (role == Qt::BackgroundRole) {
        const RowMark* mark = MarkOf(at);
        return mark != nullptr ? QVariant(MarkTint(ToQString(mark->Text))) : QVariant();
    }
    const ResultRow& row = rows_.At(at);
    // The whole address, over any cell of the row: the column is seldom wide enough for it.
    if (role == Qt::ToolTipRole) {
        return ToolTip(row.Url, rows_.Details().SnippetOf(rows_.IdAt(at)));
    }
    if (role == Qt::DecorationRole && index.column() == kEngine && row.ImageIndex >= 0 &&
        row.ImageIndex < int(pictures_.size())) {
        return pictures_[size_t(row.ImageIndex)];
    }
    return {};
}

QVariant ResultModel::DisplayText(size_t at, int column) const {
    const ResultRow& row = rows_.At(at);
    switch (column) {
    case kEngine:
        return Shown(row.Caption);
    case kPhrase:
        return Shown(row.Phrase);
    case kUrl:
        return Shown(row.Url);
    case kStatus:
        return Shown(row.Status);
    default:
        break;
    }
    // A row without details shows empty cells there.
    const ResultDetailsStore& details = rows_.Details();
    const RowId id = rows_.IdAt(at);
    switch (column) {
    case kRank: {
        const int rank = details.RankOf(id);
        return rank > 0 ? QString::number(rank) : QString();
    }
    case kTitle:
        return Shown(details.TitleOf(id));
    case kSnippet:
        return Shown(details.SnippetOf(id));
    case kFoundBy:
        return Shown(details.FoundByText(id));
    case kChange: {
        const RowMark* mark = MarkOf(at);
        return mark != nullptr ? ToQString(mark->Text) : QString();
    }
    default:
        return {};
    }
}

QVariant ResultModel::SortKey(size_t at, int column) const {
    const ResultDetailsStore& details = rows_.Details();
    if (column == kRank) {
        const int rank = details.RankOf(rows_.IdAt(at));
        return rank > 0 ? rank : std::numeric_limits<int>::max();
    }
    if (column == kFoundBy) {
        return int(details.FoundCountOf(rows_.IdAt(at)));
    }
    if (column == kChange) {
        return MarkOrder(MarkOf(at));
    }
    return DisplayText(at, column);
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return section >= 0 && section < kColumnCount ? QVariant(Heading(section)) : QVariant();
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ResultModel::HoldNotices(bool hold) {
    holding_ = hold;
    if (!hold) {
        Flush();
    }
}

void ResultModel::Flush() {
    const int count = int(rows_.Count());
    // With 10 rows shown and 25 in the list, rows 10 to 24 are announced as one insertion. This
    // comes before the changes, so the range told below is checked against the new shown_.
    if (count > shown_) {
        beginInsertRows({}, shown_, count - 1);
        shown_ = count;
        endInsertRows();
    }
    if (dirtyFirst_ >= 0) {
        const int last = std::min(dirtyLast_, shown_ - 1);
        if (dirtyFirst_ <= last) {
            emit dataChanged(index(dirtyFirst_, 0), index(last, kColumnCount - 1));
        }
        dirtyFirst_ = dirtyLast_ = -1;
    }
}

void ResultModel::BeforeInsert(size_t first, size_t last) {
    // Rows only join at the end: while held, they wait for the next Flush.
    if (holding_ || int(first) != shown_) {
        return;
    }
    beginInsertRows({}, int(first), int(last));
    telling_ = true;
}

void ResultModel::AfterInsert() {
    // Qt must not get an end without its begin: an insertion that was held back left telling_
    // false.
    if (telling_) {
        telling_ = false;
        shown_ = int(rows_.Count());
        endInsertRows();
    }
}

void ResultModel::BeforeRemove(size_t first, size_t last) {
    if (int(first) >= shown_) {
        return; // not shown yet: the view never knew of it
    }
    // Changes told late must name rows where they still stand.
    Flush();
    const int lastShown = std::min(int(last), shown_ - 1);
    beginRemoveRows({}, int(first), lastShown);
    // Removing rows 3 to 5 of 10 shown leaves shown_ at 7, already before AfterRemove ends the
    // removal.
    shown_ -= lastShown - int(first) + 1;
    telling_ = true;
}

void ResultModel::AfterRemove() {
    if (telling_) {
        telling_ = false;
        endRemoveRows();
    }
}

// The list is emptied only to hold other rows (a new search, Open): the marks were the old
// rows'.
void ResultModel::BeforeReset() {
    beginResetModel();
    marksDropped_ = !marks_.empty();
    marks_.clear();
}

void ResultModel::AfterReset() {
    shown_ = int(rows_.Count());
    dirtyFirst_ = dirtyLast_ = -1;
    endResetModel();
    if (marksDropped_) {
        marksDropped_ = false;
        emit MarksDropped();
    }
}

void ResultModel::SetMarks(std::unordered_map<RowId, RowMark> marks) {
    marks_ = std::move(marks);
    if (shown_ > 0) {
        emit dataChanged(index(0, 0), index(shown_ - 1, kColumnCount - 1));
    }
}

void ResultModel::ClearMarks() {
    SetMarks({});
}

const RowMark* ResultModel::MarkOf(size_t row) const {
    if (marks_.empty()) {
        return nullptr;
    }
    const auto found = marks_.find(rows_.IdAt(row));
    return found != marks_.end() ? &found->second : nullptr;
}

void ResultModel::RowChanged(size_t row) {
    const int r = int(row);
    if (r >= shown_) {
        return; // the view reads it when the row is shown
    }
    if (!holding_) {
        emit dataChanged(index(r, 0), index(r, kColumnCount - 1));
        return;
    }
    // Changes to rows 3 and 7 become the one range 3 to 7: the rows between are read again too,
    // but Flush sends a single signal.
    dirtyFirst_ = dirtyFirst_ < 0 ? r : std::min(dirtyFirst_, r);
    dirtyLast_ = std::max(dirtyLast_, r);
}

} // namespace vestrel
