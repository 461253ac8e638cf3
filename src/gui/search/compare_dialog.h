// The results gone since the run the listed rows were compared with (the rows' own marks are in
// the result list), with the compare's summary and the rank chart of a gone result.
#pragma once

#include "gui/search/compare_marks.h"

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
    // `showChart` draws the rank chart of a gone result.
    TfrmCompare(const CompareMarks& marks, std::function<void(const ResultRow&)> showChart,
                QWidget* owner);

    // "Engine", "Phrase", "URL", "Old rank".
    static QStringList GoneTitles();

private:
    std::vector<RankDifference> gone_;
    std::function<void(const ResultRow&)> showChart_;
    QLabel* lblCompare_ = nullptr;
    QTableWidget* lvGone_ = nullptr;
    QPushButton* btnRankChart_ = nullptr;
};

} // namespace vestrel
