/*
 * Turns the diff between a recorded run and the listed rows into one mark per row, with counts and
 * the gone results kept beside them. The other functions turn those marks into a summary, a sort
 * key and colours. The sort key reads Change and Places, while the colours read the mark's words,
 * so both must keep telling the same story.
 */
#include "gui/search/compare_marks.h"

#include "gui/common/text_bytes.h"

#include <QDateTime>
#include <limits>
#include <map>
#include <tuple>

namespace vestrel {

CompareMarks MarkRows(const ResultList& list, const RunRecord& older) {
    CompareMarks marks;
    marks.Older = older.Summary;
    const std::vector<RecordedRow> listed = RecordedRowsOf(list);
    const std::vector<RankDifference> differences = DiffRuns(older.Rows, listed);
    // The map points into differences, which must stay unchanged while the map is in use. Listed
    // rows with the same engine, phrase and URL find the same difference and so get the same mark.
    std::map<std::tuple<std::string, std::string, std::string>, const RankDifference*> byResult;
    for (const RankDifference& d : differences) {
        byResult[{d.Engine, d.Phrase, d.Url}] = &d;
        // The enum's value is the index, so RankChange must stay within the four slots of Counts.
        ++marks.Counts[size_t(d.Change)];
        if (d.Change == RankChange::Gone) {
            marks.Gone.push_back(d);
        }
    }
    marks.Rows.reserve(listed.size());
    for (size_t row = 0; row < listed.size(); ++row) {
        const ResultRow& r = listed[row].Row;
        RowMark mark;
        // A row that the diff does not name keeps this default and counts as new.
        mark.Change = RankChange::New;
        mark.Text = RankChangeWords(RankChange::New);
        const auto found = byResult.find({r.Caption, r.Phrase, r.Url});
        if (found != byResult.end()) {
            const RankDifference& d = *found->second;
            mark.Change = d.Change;
            mark.Text = RankChangeText(d);
            if (d.Change == RankChange::Moved && d.OldRank && d.NewRank) {
                // From rank 5 to rank 2 gives 3, a move up; from 2 to 5 gives -3.
                mark.Places = *d.OldRank - *d.NewRank;
            }
        }
        // Pairs listed[row] with the id at the same position, so RecordedRowsOf has to keep the
        // list's order and length.
        marks.Rows.emplace(list.IdAt(row), std::move(mark));
    }
    return marks;
}

QString CompareSummary(const CompareMarks& marks) {
    return QString("Against run %1 of %2: %3 new, %4 moved, %5 the same, %6 gone")
        .arg(marks.Older.Id)
        .arg(QDateTime::fromSecsSinceEpoch(marks.Older.Started).toString("yyyy-MM-dd HH:mm"))
        .arg(marks.Counts[size_t(RankChange::New)])
        .arg(marks.Counts[size_t(RankChange::Moved)])
        .arg(marks.Counts[size_t(RankChange::Same)])
        .arg(marks.Counts[size_t(RankChange::Gone)]);
}

// Meant for an ascending sort: Places 3 gives -3, Places -2 gives 2, and the same sits between
// them at 0.
int MarkOrder(const RowMark* mark) {
    if (mark == nullptr) {
        return std::numeric_limits<int>::max();
    }
    switch (mark->Change) {
    case RankChange::New:
        return std::numeric_limits<int>::min();
    case RankChange::Moved:
        return -mark->Places; // up 5 before up 1, down 1 before down 5
    default:
        return 0;
    }
}

QColor MarkColour(const QString& mark) {
    if (mark == "new") {
        return QColor(0x1f, 0x6f, 0xd0); // blue
    }
    // Tested by prefix because the number of places follows the word, as in "up 2".
    if (mark.startsWith("up")) {
        return QColor(0x1a, 0x8a, 0x2e); // green
    }
    if (mark.startsWith("down")) {
        return QColor(0xc0, 0x30, 0x20); // red
    }
    if (mark == "gone") {
        return QColor(0x80, 0x80, 0x80);
    }
    return QColor(0x40, 0x40, 0x40);
}

// Of 255, the alpha is 72 (about 28 percent) for a change and 40 (about 16 percent) for "same".
QColor MarkTint(const QString& mark) {
    QColor tint = MarkColour(mark);
    // A quarter of the colour over the row's background; the same rows only a shade.
    tint.setAlpha(mark == "same" ? 0x28 : 0x48);
    return tint;
}

} // namespace vestrel
