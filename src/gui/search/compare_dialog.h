// "Compare with...": each listed row marked new, up N, down N or the same against a recorded
// run, in colour, and the results gone since listed apart.
#pragma once

#include "history/run_diff.h"
#include "history/run_record.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vestrel {

class TfrmCompare : public QDialog {
    Q_OBJECT

public:
    // `listed` are the rows of the list in its order; `older` the recorded run's summary and
    // rows. `showChart` draws the rank chart of a listed row.
    TfrmCompare(const std::vector<RecordedRow>& listed, const RunSummary& older,
                const std::vector<RecordedRow>& olderRows,
                std::function<void(const ResultRow&)> showChart, QWidget* owner);

    // "Engine", "Phrase", "URL", "Rank", "Change".
    static QStringList ColumnTitles();
    // "Engine", "Phrase", "URL", "Old rank".
    static QStringList GoneTitles();
    // The colour of a mark ("new", "up 2", ...).
    static QColor MarkColour(const QString& mark);

private:
    std::vector<RecordedRow> listed_;
    std::function<void(const ResultRow&)> showChart_;
    QLabel* lblCompare_ = nullptr;
    QTableWidget* lvCompare_ = nullptr;
    QTableWidget* lvGone_ = nullptr;
    QPushButton* btnRankChart_ = nullptr;
};

} // namespace vestrel
