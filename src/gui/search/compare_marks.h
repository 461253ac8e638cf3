// "Compare with..." as marks on the listed rows: each row new, up N, down N or the same against
// a recorded run, kept by the row's lasting id, and the results gone since listed apart.
#pragma once

#include "common/result_list.h"
#include "history/run_diff.h"
#include "history/run_record.h"

#include <QColor>
#include <QString>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace vestrel {

struct RowMark {
    RankChange Change = RankChange::Same; // New, Moved or Same
    int Places = 0;                       // nearer the top when above 0, further down when below
    std::string Text;                     // "new", "up 2", "down 1", "same"
};

struct CompareMarks {
    RunSummary Older; // the run the rows were compared with
    std::unordered_map<RowId, RowMark> Rows;
    std::vector<RankDifference> Gone; // in the order the diff lists them
    std::array<int, 4> Counts = {};   // per RankChange, as the diff counts results
};

// Marks every row of `list` against the recorded run `older`.
CompareMarks MarkRows(const ResultList& list, const RunRecord& older);

// "Against run 3 of 2027-01-02 09:00: 1 new, 2 moved, 4 the same, 1 gone".
QString CompareSummary(const CompareMarks& marks);

// A heading click on the Change column: new first, then up by the most places, the same, down
// by the fewest places; a row without a mark last.
int MarkOrder(const RowMark* mark);

// The colour of a mark ("new", "up 2", "down 1", "same", "gone"), on its own.
QColor MarkColour(const QString& mark);
// The same as a tint over a row's own background: it leaves the palette's text readable on a
// light or a dark background alike.
QColor MarkTint(const QString& mark);

} // namespace vestrel
