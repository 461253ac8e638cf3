/*
 * Presents the rows of a shared result list to Qt views without copying them: each cell is read
 * from the list when a view asks for it. The model registers as an observer, so the list's calls
 * before and after a change become Qt's begin and end notices. Those pairs must enclose the
 * change, or views would hold stale indexes and row counts.
 */
#include "app/result_model.h"

#include "app/pictures.h"
#include "app/text_bytes.h"

namespace vestrel {

QString ResultModel::Shown(const std::string& text) {
    if (text.size() <= kShownBytes) {
        return ToQString(text);
    }
    // Cut before a UTF-8 continuation byte, so the last character shown is whole.
    size_t cut = kShownBytes;
    // The byte at cut is the first one dropped. If a three-byte character starts at cut - 2, its
    // last byte sits there, so cut moves back by two and the whole character is left out.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return ToQString(std::string_view(text).substr(0, cut)) + QChar(0x2026);
}

ResultModel::ResultModel(ResultList& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows) {
    // Made once here because data() runs for each cell painted.
    for (int k = 0; k < int(pictures_.size()); ++k) {
        pictures_[size_t(k)] = RowPicture(k);
    }
    // The list must outlive the model, since the destructor still calls it.
    rows_.AddObserver(this);
}

ResultModel::~ResultModel() {
    rows_.RemoveObserver(this);
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.Count());
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ResultRow& row = rows_.At(size_t(index.row()));
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case kEngine:
            return Shown(row.Caption);
        case kPhrase:
            return Shown(row.Phrase);
        case kUrl:
            return Shown(row.Url);
        case kStatus:
            return Shown(row.Status);
        default:
            return {};
        }
    }
    // An ImageIndex outside the picture array, negative included, leaves the row without an icon.
    if (role == Qt::DecorationRole && index.column() == kEngine && row.ImageIndex >= 0 &&
        row.ImageIndex < int(pictures_.size())) {
        return pictures_[size_t(row.ImageIndex)];
    }
    return {};
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case kEngine:
        return QStringLiteral("Engine");
    case kPhrase:
        return QStringLiteral("Phrase");
    case kUrl:
        return QStringLiteral("URL");
    case kStatus:
        return QStringLiteral("Status");
    default:
        return {};
    }
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Qt counts last as part of the range: two rows put in at 5 are 5 and 6.
void ResultModel::BeforeInsert(size_t first, size_t last) {
    beginInsertRows({}, int(first), int(last));
}

void ResultModel::AfterInsert() {
    endInsertRows();
}

void ResultModel::BeforeRemove(size_t first, size_t last) {
    beginRemoveRows({}, int(first), int(last));
}

void ResultModel::AfterRemove() {
    endRemoveRows();
}

void ResultModel::BeforeReset() {
    beginResetModel();
}

void ResultModel::AfterReset() {
    endResetModel();
}

// No roles are named, so views refresh text and picture alike.
void ResultModel::RowChanged(size_t row) {
    emit dataChanged(index(int(row), 0), index(int(row), kColumnCount - 1));
}

} // namespace vestrel
