/*
 * Presents the core's result rows to Qt views in place and turns the core's notices into Qt's
 * begin and end calls. Everything hinges on shown_, the number of leading rows the view has been
 * told of: rowCount answers with it, not with the core's count, so rows that arrive while notices
 * are held stay unknown to the view until Flush. The Before and After notices work in pairs, and
 * telling_ carries from one to the other whether Qt was told of the start.
 */
#include "gui/window/result_model.h"

#include "gui/common/text_bytes.h"
#include "gui/window/pictures.h"

#include <algorithm>

namespace vestrel {

QString ResultModel::Shown(const std::string& text) {
    return ShownUpTo(text, kShownBytes);
}

QString ResultModel::ShownUpTo(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) {
        return ToQString(text);
    }
    // Cut before a UTF-8 continuation byte, so the last character shown is whole.
    size_t cut = bytes;
    // text[cut] exists because the text is longer than the limit. With a three-byte character at
    // bytes 2047 to 2049 and a limit of 2048, byte 2048 is a continuation byte, so the cut steps
    // back to 2047 and the character is left out whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return ToQString(std::string_view(text).substr(0, cut)) + QChar(0x2026);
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
    // Keeps At from being asked for a row beyond those shown.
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
    // The whole address, over any cell of the row: the column is seldom wide enough for it.
    if (role == Qt::ToolTipRole) {
        return ShownUpTo(row.Url, kTipBytes);
    }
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

void ResultModel::BeforeReset() {
    beginResetModel();
}

void ResultModel::AfterReset() {
    // A reset makes the view read everything anew, so rows and changes still held count as told.
    shown_ = int(rows_.Count());
    dirtyFirst_ = dirtyLast_ = -1;
    endResetModel();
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
